// ZEFO.EXE in pcemu: the real binary on the CPU runner, the three ways the
// extender starts (through pcemu's DPMI host, on its own raw switch with
// --no-dpmi, and through the VCPI server of pcemu's memory manager in V86
// mode with --v86), held to the tool's table (tests/common/zefo_cases.h) unchanged,
// the same table the host build and the DOSBox runs are held to.
//
// Every row is its own pcemu run (a fresh machine: blank screen, cursor at
// 1,1), run a few at a time.
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "emu/pc/machine.h"
#include "emu/pc/report.h"
#include "platform/host/host.h"
#include "tests/common/idlecheck.h"
#include "tests/common/pcemu.h"
#include "tests/common/zefo_cases.h"

namespace {

using dos_test::Json;

const std::string kZefo = KUMEL_ZEFO_EXE;
const std::string kProbe = KUMEL_PROBE_EXE;

struct Mode {
  const char* name;
  std::vector<std::string> flags;
  const char* probe_mode;  // what PROBE MODE prints
};
const std::vector<Mode> kModes = {
    {"DPMI host", {}, "DPMI"}, {"raw path", {"--no-dpmi"}, "RAW"}, {"VCPI path", {"--v86"}, "VCPI EMS"}};

using PcRun = dos_test::PcemuRun;

PcRun pcemu(const std::vector<std::string>& flags, const std::vector<std::string>& steps) {
  return dos_test::run_pcemu(steps, flags);
}

// Each command line in a machine of its own, four at a time (each is a
// process of its own).
std::vector<PcRun> run_each(const std::vector<std::string>& flags, const std::vector<std::string>& lines) {
  std::vector<PcRun> runs(lines.size());
  for (size_t first = 0; first < lines.size(); first += 4) {
    std::vector<std::future<PcRun>> batch;
    for (size_t i = first; i < lines.size() && i < first + 4; ++i)
      batch.push_back(std::async(std::launch::async, [&flags, &lines, i] { return pcemu(flags, {lines[i]}); }));
    for (size_t k = 0; k < batch.size(); ++k) runs[first + k] = batch[k].get();
  }
  return runs;
}

// pcemu shows the screen as UTF-8; the table holds code page 437.
std::string cp437_of(const std::string& utf8) {
  static const std::map<std::string, char> back = [] {
    std::map<std::string, char> m;
    for (int c = 255; c >= 0; --c) m[emu::cp437_to_utf8(uint8_t(c))] = char(c);
    m[" "] = ' ';
    return m;
  }();
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char lead = uint8_t(utf8[i]);
    size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    auto it = back.find(utf8.substr(i, n));
    out += it == back.end() ? '?' : it->second;
    i += n;
  }
  return out;
}

std::vector<std::string> screen_of(const Json& report) {
  std::vector<std::string> rows;
  for (const std::string& row : dos_test::screen_rows(report)) rows.push_back(cp437_of(row));
  return rows;
}

std::vector<zefo_cases::Request> requests_after_reset(const Json& report) {
  std::vector<zefo_cases::Request> out;
  const Json& calls = report["mouse"]["calls"];
  for (size_t i = 1; i < calls.size(); ++i)
    out.push_back({uint16_t(calls[i]["ax"].as_int()), uint16_t(calls[i]["bx"].as_int()),
                   uint16_t(calls[i]["cx"].as_int()), uint16_t(calls[i]["dx"].as_int())});
  return out;
}

// The screen as the program left it, with the mouse's text cursor lifted
// off: a shown cursor puts the character of the text cursor mask in one
// cell, where the table has the cell's own character.
void expect_screen(const Json& report, const std::vector<std::string>& want_rows) {
  std::vector<std::string> screen = screen_of(report);
  ASSERT_EQ(screen.size(), 25u);
  std::vector<std::string> want = want_rows;
  want.resize(25);
  bool shown = report["mouse"]["present"].boolean && report["mouse"]["visible"].boolean;
  char cursor_char = char(report["mouse"]["cursor_mask"].as_int() & 0xFF);
  int lifted = 0;
  for (size_t r = 0; r < 25; ++r) {
    std::string got = screen[r], expected = want[r];
    size_t width = std::max(got.size(), expected.size());
    got.resize(width, ' ');
    expected.resize(width, ' ');
    for (size_t c = 0; c < width; ++c)
      if (got[c] != expected[c] && shown && got[c] == cursor_char && lifted == 0) {
        got[c] = expected[c];
        ++lifted;
      }
    EXPECT_EQ(got, expected) << "row " << r + 1;
  }
}

TEST(ZefoExeInPcemu, CommandLineTable) {
  const std::vector<zefo_cases::Case> table = zefo_cases::cases();
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    std::vector<std::string> lines;
    for (const zefo_cases::Case& c : table) lines.push_back(kZefo + (c.tail.empty() ? "" : " " + c.tail));
    std::vector<PcRun> runs = run_each(mode.flags, lines);
    for (size_t i = 0; i < table.size(); ++i) {
      const zefo_cases::Case& c = table[i];
      const PcRun& r = runs[i];
      SCOPED_TRACE(std::string(c.name) + ": [" + c.tail + "]");
      ASSERT_EQ(r.status, 0) << r.raw;
      ASSERT_FALSE(r.report.has("aborted")) << r.raw;
      EXPECT_EQ(r.report["exit_code"].as_int(), c.exit_code);
      EXPECT_EQ(r.report["runs"][0]["resident_bytes"].as_int(), 0);
      const Json& calls = r.report["mouse"]["calls"];
      ASSERT_GE(calls.size(), 1u);
      EXPECT_EQ(calls[0]["ax"].as_int(), 0) << "the reset comes first";
      EXPECT_EQ(requests_after_reset(r.report), c.requests);
      expect_screen(r.report, c.screen);
      EXPECT_EQ(r.report["cursor"]["col"].as_int(), 1);
      EXPECT_EQ(r.report["cursor"]["row"].as_int(), int(c.screen.size()) + 1);
    }
  }
}

// Command lines beyond the table: ZEFO.EXE, both ways, does what the host
// build of the same source does on the same emulated PC (the DOS build is
// compiled freestanding for the 386 and reaches the machine through the
// extender; the host build through platform/host).
TEST(ZefoExeInPcemu, AgreesWithTheHostBuildOnRandomCommandLines) {
  std::mt19937 rng(20261222);
  const std::string alphabet = "/ONFAOV?onfaov0123456789$%+-ABCDEFxX \t\f\"'\x82\xDB\xFF";
  std::vector<std::string> tails = {"ON/A219/O4 /V%1010", "  off   /a$ff  ", "/o-0/v+0/a7", "\"on /a 65\""};
  while (tails.size() < 40) {
    std::string tail;
    int n = std::uniform_int_distribution<int>(1, 60)(rng);
    for (int i = 0; i < n; ++i) tail.push_back(alphabet[rng() % alphabet.size()]);
    tails.push_back(tail);
  }
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    std::vector<std::string> lines;
    for (const std::string& tail : tails) lines.push_back(kZefo + " " + tail);
    std::vector<PcRun> runs = run_each(mode.flags, lines);
    for (size_t i = 0; i < tails.size(); ++i) {
      SCOPED_TRACE("[" + tails[i] + "]");
      const PcRun& dos = runs[i];
      ASSERT_EQ(dos.status, 0) << dos.raw;
      ASSERT_FALSE(dos.report.has("aborted")) << dos.raw;
      emu::Machine host;
      int code = platform::host::run_program(host, tails[i], program_main);
      EXPECT_EQ(dos.report["exit_code"].as_int(), code);
      const Json& calls = dos.report["mouse"]["calls"];
      ASSERT_EQ(calls.size(), host.mouse.calls.size());
      for (size_t k = 0; k < calls.size(); ++k) {
        const emu::MouseCall& c = host.mouse.calls[k];
        EXPECT_EQ(calls[k]["ax"].as_int(), c.ax) << k;
        EXPECT_EQ(calls[k]["bx"].as_int(), c.bx) << k;
        EXPECT_EQ(calls[k]["cx"].as_int(), c.cx) << k;
        EXPECT_EQ(calls[k]["dx"].as_int(), c.dx) << k;
      }
      std::vector<std::string> screen = dos_test::screen_rows(dos.report);
      ASSERT_EQ(screen.size(), size_t(emu::kRows));
      for (int row = 1; row <= emu::kRows; ++row)
        EXPECT_EQ(screen[size_t(row - 1)], emu::screen_row_utf8(host, row)) << "row " << row;
      EXPECT_EQ(dos.report["cursor"]["col"].as_int(), host.video.cursor_column());
      EXPECT_EQ(dos.report["cursor"]["row"].as_int(), host.video.cursor_row());
    }
  }
}

TEST(ZefoExeInPcemu, NoDriverStopsBeforeTheArguments) {
  for (const Mode& mode : kModes) {
    for (const char* tail : {"/?", "on", "", "/x"}) {
      SCOPED_TRACE(std::string(mode.name) + ": [" + tail + "]");
      std::vector<std::string> flags = mode.flags;
      flags.push_back("--no-mouse");
      PcRun r = pcemu(flags, {kZefo + (*tail ? std::string(" ") + tail : "")});
      ASSERT_EQ(r.status, 0) << r.raw;
      EXPECT_EQ(r.report["exit_code"].as_int(), 1);
      expect_screen(r.report, {"Gestore del mouse assente"});
      EXPECT_EQ(r.report["mouse"]["calls"].size(), 0u);
    }
  }
}

// MOUSERES keeps the cursor at the prompt whatever ZEFO did to it. ZEFO's
// reset and hide leave the driver's counter at -2: the prompt's idle
// interrupt after ZEFO brings it to -1, the idle step's shows the cursor.
TEST(ZefoExeInPcemu, MouseresShowsTheCursorAgainAfterZefoOff) {
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    PcRun r = pcemu(mode.flags, {KUMEL_MOUSERES_EXE, kZefo + " off", "idle 1"});
    ASSERT_EQ(r.status, 0) << r.raw;
    ASSERT_FALSE(r.report.has("aborted")) << r.raw;
    ASSERT_EQ(r.report["runs"].size(), 3u);
    EXPECT_EQ(r.report["runs"][1]["exit_code"].as_int(), 0);
    int hides_by_zefo = 0, shows_at_idle = 0;
    for (const Json& call : r.report["mouse"]["calls"].array) {
      hides_by_zefo += call["step"].as_int() == 1 && call["ax"].as_int() == 2;
      shows_at_idle += call["step"].as_int() == 2 && call["ax"].as_int() == 1;
    }
    EXPECT_EQ(hides_by_zefo, 1);
    EXPECT_EQ(shows_at_idle, 1);
    EXPECT_TRUE(r.report["mouse"]["visible"].boolean);
  }
}

// What the extender leaves behind: the same free memory as before the run
// (IDLECHK reports the largest free block), also after an error exit and,
// on the raw and VCPI paths, after a CPU exception; on the VCPI path the
// page tables' block too, run after run.
TEST(ZefoExeInPcemu, ExitGivesBackAllMemory) {
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    std::vector<std::string> steps = {KUMEL_IDLECHK_COM, kZefo + " on/a219 /o4", KUMEL_IDLECHK_COM,
                                      kZefo + " /x", KUMEL_IDLECHK_COM};
    if (mode.flags.size() == 1) {  // the raw and VCPI paths report exceptions themselves
      steps.push_back(kProbe + " GP");
      steps.push_back(KUMEL_IDLECHK_COM);
      steps.push_back(kZefo + " on");
      steps.push_back(KUMEL_IDLECHK_COM);
    }
    PcRun r = pcemu(mode.flags, steps);
    ASSERT_EQ(r.status, 0) << r.raw;
    ASSERT_FALSE(r.report.has("aborted")) << r.raw;
    std::vector<dos_test::IdleCheck> checks = dos_test::idle_checks(dos_test::screen_rows(r.report));
    ASSERT_EQ(checks.size(), steps.size() / 2 + 1) << r.raw;
    for (size_t k = 1; k < checks.size(); ++k) EXPECT_EQ(checks[k].at("free"), checks[0].at("free")) << k;
  }
}

// The extender's own paths, through PROBE.EXE (built with the same stub).
TEST(ZefoExeInPcemu, ProbeModeAndTransferBuffer) {
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    PcRun r = pcemu(mode.flags, {kProbe + " MODE", kProbe + " BUFFER", kProbe + " EXIT 7"});
    ASSERT_EQ(r.status, 0) << r.raw;
    ASSERT_FALSE(r.report.has("aborted")) << r.raw;
    std::vector<std::string> screen = screen_of(r.report);
    EXPECT_EQ(screen[0], mode.probe_mode);
    EXPECT_EQ(screen[1], "BUFFER OK 80") << "INT 21h AH=09h read the transfer buffer; the BIOS data area read back";
    EXPECT_EQ(r.report["runs"][2]["exit_code"].as_int(), 7);
  }
}

// On the raw and VCPI paths our IDT reports a CPU exception with the
// faulting EIP and ends with exit code 255, and the machine goes on, fault
// after fault (on the VCPI path back in V86 mode, the next program finding
// the memory manager as before); under the DPMI host the host deals with it
// (pcemu's ends the run with its report).
TEST(ZefoExeInPcemu, CpuExceptions) {
  const std::vector<std::pair<std::string, int>> faults = {{"DIV0", 0}, {"UD", 6}, {"GP", 13}};
  std::vector<std::string> steps;
  for (const auto& f : faults) steps.push_back(kProbe + " " + f.first);
  steps.push_back(kProbe + " EXIT 0");
  steps.push_back(kProbe + " MODE");
  for (const Mode& mode : {kModes[1], kModes[2]}) {
    PcRun raw = pcemu(mode.flags, steps);
    ASSERT_EQ(raw.status, 0) << raw.raw;
    ASSERT_FALSE(raw.report.has("aborted")) << raw.raw;
    std::vector<std::string> screen = screen_of(raw.report);
    for (size_t k = 0; k < faults.size(); ++k) {
      SCOPED_TRACE(std::string(mode.name) + ": " + faults[k].first);
      const std::string& announced = screen[2 * k];
      ASSERT_EQ(announced.substr(0, 4), "EIP=") << announced;
      EXPECT_EQ(screen[2 * k + 1], "Eccezione " + std::to_string(faults[k].second) + " a " + announced);
      EXPECT_EQ(raw.report["runs"][k]["exit_code"].as_int(), 255);
    }
    EXPECT_EQ(raw.report["runs"][3]["exit_code"].as_int(), 0) << "the machine went on";
    EXPECT_EQ(screen[6], mode.probe_mode) << "the next program starts the same way";
  }
  for (const auto& f : faults) {
    SCOPED_TRACE("DPMI host: " + f.first);
    PcRun dpmi = pcemu({}, {kProbe + " " + f.first});
    EXPECT_EQ(dpmi.status, 3) << "a run the host ended is reported as aborted\n" << dpmi.raw;
  }
}

}  // namespace
