// pcemu under hostile programs and bad input. The rule they hold it to:
// every run ends with a result or a reason, within the budget or the
// wall-clock limit, in bounded memory, whatever the program does; the
// emulator never crashes, never hangs, and touches no host file but the
// ones named. HOSTILE.COM (hostile/hostile.asm) has one case a letter.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "emu/cpu/runner.h"
#include "emu/pc/machine.h"
#include "tests/common/json.h"
#include "tests/common/process.h"

namespace {

using dos_test::Json;

struct Pcemu {
  int status = -1;
  std::string raw;
  Json report;
};

Pcemu pcemu(std::vector<std::string> args) {
  args.insert(args.begin(), {KUMEL_PCEMU, "--json"});
  dos_test::ProcessResult r = dos_test::run_process(args);
  Pcemu out{r.status, r.out, {}};
  if (r.status == 0 || r.status == 3) out.report = dos_test::parse_json(r.out);
  return out;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string aborted(const Json& report) { return report.has("aborted") ? report["aborted"].string : ""; }

std::string notes(const Json& report) {
  std::string all;
  for (const Json& n : report["notes"].array) all += n.string + "\n";
  return all;
}

// What one run must end with: pcemu's status (0 a result, 3 aborted), the
// last program's exit code, a part of the reason and of the notes.
struct Row {
  const char* name;
  std::vector<std::string> args;
  int status;
  int exit_code;
  const char* reason;  // "" : not aborted
  const char* note;    // "" : nothing asked of the notes
};

void check(const Row& row) {
  SCOPED_TRACE(row.name);
  Pcemu r = pcemu(row.args);
  ASSERT_EQ(r.status, row.status) << r.raw;
  const Json& runs = r.report["runs"];
  ASSERT_GT(runs.size(), 0u) << r.raw;
  EXPECT_EQ(runs[runs.size() - 1]["exit_code"].as_int(), row.exit_code) << r.raw;
  if (*row.reason)
    EXPECT_TRUE(contains(aborted(r.report), row.reason)) << aborted(r.report);
  else
    EXPECT_FALSE(r.report.has("aborted")) << aborted(r.report);
  if (*row.note) {
    EXPECT_TRUE(contains(notes(r.report), row.note)) << notes(r.report);
  }
}

TEST(HostilePrograms, EachEndsAsItMust) {
  const std::string h = HOSTILE_COM;
  const Row rows[] = {
      // Services that walk what a program wrote over.
      {"a memory control block that leads back to itself", {h, "M"}, 0, 7, "", ""},
      {"two blocks that lead to each other", {h, "N"}, 0, 7, "", ""},
      {"staying resident over a looping chain", {h, "K"}, 0, 0, "", ""},
      // The CPU's own oddities.
      {"INT 6 is a software interrupt", {h, "6"}, 0, 0, "", "unimplemented INT 6h"},
      {"the trap flag and ICEBP without a debugger", {h, "T"}, 0, 0, "", ""},
      {"INT 6, the trap flag and ICEBP in a DPMI client", {h, "V"}, 0, 0, "", "unimplemented INT 6h"},
      {"the ports a program polls answer", {h, "P"}, 0, 0, "", "port IN from 00E7h"},
      {"a fault in every fault delivery", {h, "X"}, 3, -1, "triple fault", ""},
      {"an exception loop reaches the budget", {h, "E"}, 3, -1, "runaway program", ""},
      {"a runaway is reported where it loops", {h, "J"}, 3, -1, "without an end, at 2345:0010", ""},
      {"halted with nothing to wake it", {h, "H"}, 3, -1, "halted", ""},
      // The emulator's own code and memory.
      {"a write to the ROM", {h, "W"}, 3, -1, "000F2000h, in the ROM", ""},
      {"a jump to the ROM's stop entry", {h, "S"}, 3, -1, "stop entry in the ROM", ""},
      {"a jump into the DPMI host's way back", {h, "R"}, 3, -1, "no call under way", ""},
      {"a key that never comes", {h, "I"}, 3, -1, "no keystroke left", ""},
      {"code written by INT 21h 0Ah runs as written", {"--keys", "\\xB0\\x07\\xC3\\r", h, "C"}, 0, 7, "", ""},
      {"the mouse pushed off the screen", {h, "G"}, 0, 0, "", ""},
      {"descriptors over the host's tables are refused", {h, "L"}, 0, 0, "", ""},
      {"a client's frame on a 16-bit stack wraps", {h, "F"}, 0, 0, "", ""},
      {"the same without a DPMI host", {"--no-dpmi", h, "F"}, 0, 50, "", ""},
      // Floods that must not grow the report without bound.
      {"3,000 unimplemented calls", {h, "U"}, 0, 0, "", "unimplemented INT 15h"},
      {"200,000 mouse requests", {h, "Q"}, 0, 0, "", ""},
      // Limits of a whole session.
      {"a busy idle handler and a long wait",
       {"--session-budget", "20000000", "-c", h + " D", "-c", "idle 99999"}, 3, -1, "session's limit of 20000000", ""},
      {"the wall clock", {"--wall-limit", "0.05", h, "J"}, 3, -1, "wall-clock limit of 0.05 seconds", ""},
      {"a budget near 2^64 does not wrap", {"--budget", "1000000000000000000", "-c", h + " T", "-c", h + " T"},
       0, 0, "", ""},
      {"a command tail cut at 126 characters", {h, "M", std::string(150, 'x')}, 0, 7, "", "cut to 126 characters"},
  };
  for (const Row& row : rows) check(row);
}

TEST(HostilePrograms, FloodsKeepTheReportBounded) {
  Pcemu notes_run = pcemu({HOSTILE_COM, "U"});
  EXPECT_EQ(notes_run.report["notes"].size(), emu::Machine::kMaxNotes);
  EXPECT_EQ(notes_run.report["notes_left_out"].as_int(), 3000 - int(emu::Machine::kMaxNotes));
  Pcemu mouse_run = pcemu({HOSTILE_COM, "Q"});
  EXPECT_EQ(mouse_run.report["mouse"]["calls"].size(), emu::kMaxLoggedCalls);
  EXPECT_EQ(mouse_run.report["mouse"]["calls_not_logged"].as_int(), 200000 - int(emu::kMaxLoggedCalls));
}

// Runs on one machine, to look at its memory afterwards.
TEST(HostilePrograms, TheMachineOutsideWhatAProgramMayTouchStaysAsItWas) {
  emu::Machine m;
  emu::cpu::Runner runner(m);
  std::vector<uint8_t> rom(0x10000), low(0x100);
  m.memory.read(0xF0000, rom.data(), rom.size());
  m.memory.read(0x18000, low.data(), low.size());

  emu::cpu::RunResult mouse = runner.run_file(HOSTILE_COM, " G");
  EXPECT_EQ(mouse.exit_code, 0);
  // The cursor ended at the top left cell (drawn there last), and the cell
  // at the bottom right, where it was first, has its blank back.
  EXPECT_EQ(m.memory.read16(emu::kTextVideo), 0x7020);
  EXPECT_EQ(m.memory.read16(emu::kTextVideo + 2 * (25 * 80 - 1)), 0x0720);

  emu::cpu::RunResult write = runner.run_file(HOSTILE_COM, " W");
  EXPECT_TRUE(write.aborted);
  std::vector<uint8_t> rom_after(rom.size()), low_after(low.size());
  m.memory.read(0xF0000, rom_after.data(), rom_after.size());
  m.memory.read(0x18000, low_after.data(), low_after.size());
  EXPECT_TRUE(rom_after == rom) << "the ROM as it was";
  EXPECT_TRUE(low_after == low) << "no cursor drawn over program memory";

  emu::cpu::RunResult zefo = runner.run_file(KUMEL_ZEFO_EXE, " on");
  EXPECT_EQ(zefo.exit_code, 0) << (zefo.aborted ? *zefo.aborted : "") << ": the DPMI host still switches";
}

// Files that are not programs: refused at once, with the path, and nothing
// read from them beyond what tells them apart.
TEST(HostileFiles, RefusedAtOnceWithThePath) {
  const std::string dir = testing::TempDir() + "hostile_files";
  ::mkdir(dir.c_str(), 0755);
  const std::string fifo = dir + "/FIFO.COM", big = dir + "/BIG.COM";
  ::unlink(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  {
    std::ofstream out(big, std::ios::binary);
  }
  ASSERT_EQ(::truncate(big.c_str(), 3LL << 30), 0) << "a sparse file of 3 GB";
  struct FileRow {
    const char* name;
    std::string path;
    const char* reason;
    int status = 3;
  };
  // A file that is not there is a mistake on the command line: status 2,
  // nothing run (its line on standard error: PcemuForPeople in test_live.cpp).
  const FileRow rows[] = {
      {"a directory", dir, "not a regular file"},
      {"a FIFO (its open would wait for a writer)", fifo, "not a regular file"},
      {"a device that never ends", "/dev/zero", "not a regular file"},
      {"a file of 3 GB", big, "too large to load"},
      {"no file at all", dir + "/NONE.COM", "No such file", 2},
  };
  for (const FileRow& row : rows) {
    SCOPED_TRACE(row.name);
    for (bool as_line : {false, true}) {
      Pcemu r = as_line ? pcemu({"-c", row.path}) : pcemu({row.path});
      ASSERT_EQ(r.status, row.status) << r.raw;
      if (row.status == 2) continue;
      EXPECT_TRUE(contains(aborted(r.report), row.reason)) << aborted(r.report);
      EXPECT_TRUE(contains(aborted(r.report), row.path)) << aborted(r.report);
    }
  }
  ::unlink(fifo.c_str());
  ::unlink(big.c_str());
}

// Program files that are files, but broken ones: each refused by the
// loader or run to an end, never a crash.
TEST(HostileFiles, BrokenExecutablesLoadOrAreRefused) {
  auto mz = [](uint16_t last, uint16_t pages, uint16_t relocs, uint16_t header, uint16_t min, uint16_t max,
               size_t size) {
    std::string f(size, '\0');
    uint16_t fields[] = {0x5A4D, last, pages, relocs, header, min, max, 0, 0x100, 0, 0, 0, 0x1C, 0};
    for (size_t i = 0; i < 14 && 2 * i + 1 < size; ++i) {
      f[2 * i] = char(fields[i]);
      f[2 * i + 1] = char(fields[i] >> 8);
    }
    return f;
  };
  struct FileRow {
    const char* name;
    std::string bytes;
    int status;
    const char* reason;
  };
  const FileRow rows[] = {
      {"an empty file runs into the prefix's INT 20h", "", 0, ""},
      {"a header cut short", std::string("MZ\x10\x00", 4), 3, "bad executable format"},
      {"a header longer than the file", mz(0, 1, 0, 0x100, 0, 0xFFFF, 64), 3, "bad executable format"},
      {"65,535 relocations beyond the file", mz(0, 1, 0xFFFF, 2, 0, 0xFFFF, 64), 3, "bad executable format"},
      {"a minimum allocation no PC has", mz(64, 1, 0, 2, 0xFFFF, 0xFFFF, 64), 3, "not enough memory"},
      {"a COM file of 65,280 bytes and more", std::string(0xFF01, '\x90'), 3, "cannot load"},
  };
  const std::string path = testing::TempDir() + "BROKEN.EXE";
  for (const FileRow& row : rows) {
    SCOPED_TRACE(row.name);
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << row.bytes;
    }
    Pcemu r = pcemu({path});
    ASSERT_EQ(r.status, row.status) << r.raw;
    EXPECT_TRUE(contains(aborted(r.report), row.reason)) << aborted(r.report);
  }
}

// Every string of the report is valid UTF-8, whatever bytes the command
// line and the program's path hold.
TEST(HostileFiles, TheJsonReportIsUtf8WhateverTheBytes) {
  const std::string path = testing::TempDir() + "H\xE9\xFF.COM";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << dos_test::read_file(HOSTILE_COM);
  }
  Pcemu r = pcemu({path, "M", "\x82\xFF\x80"});
  ASSERT_EQ(r.status, 0) << r.raw;
  // The tail, in code page 437, comes back as UTF-8 ("é", "\u00a0", "Ç").
  EXPECT_TRUE(contains(r.report["runs"][0]["command"].string, "M \xC3\xA9\xC2\xA0\xC3\x87"))
      << r.report["runs"][0]["command"].string;
  for (size_t i = 0; i < r.raw.size();) {
    unsigned char c = static_cast<unsigned char>(r.raw[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    ASSERT_NE(n, 0u) << "a byte that starts no UTF-8 character at " << i;
    for (size_t k = 1; k < n; ++k)
      ASSERT_EQ(static_cast<unsigned char>(r.raw[i + k]) >> 6, 2u) << "a broken UTF-8 character at " << i;
    i += n;
  }
  ::unlink(path.c_str());
}

// Without a driver many BIOSes leave INT 33h at 0000:0000; raising it would
// run the vector table as code. Both programs look at the vector first.
TEST(NullMouseVector, BothProgramsTakeItForNoDriver) {
  struct NullRow {
    std::vector<std::string> args;
    int exit_code;
    const char* message;
  };
  const NullRow rows[] = {
      {{"--no-mouse=null", "zefo", "on"}, 1, "Gestore del mouse assente"},
      {{"--no-mouse=null", "--no-dpmi", "zefo", "on"}, 1, "Gestore del mouse assente"},
      {{"--no-mouse=null", "mouseres"}, 0, "Gestore mouse assente."},
  };
  for (const NullRow& row : rows) {
    SCOPED_TRACE(row.args[row.args.size() - 1]);
    Pcemu r = pcemu(row.args);
    ASSERT_EQ(r.status, 0) << r.raw;
    EXPECT_EQ(r.report["runs"][0]["exit_code"].as_int(), row.exit_code);
    EXPECT_EQ(r.report["runs"][0]["resident_bytes"].as_int(), 0);
    bool shown = false;
    for (const Json& line : r.report["screen"].array) shown |= line.string == row.message;
    EXPECT_TRUE(shown) << r.raw;
    ASSERT_EQ(r.report["vectors"].size(), 1u) << "only INT 33h, left at 0000:0000";
    EXPECT_EQ(r.report["vectors"][0]["vector"].as_int(), 0x33);
    EXPECT_EQ(r.report["vectors"][0]["segment"].as_int() | r.report["vectors"][0]["offset"].as_int(), 0);
  }
}

TEST(HostileOptions, OutOfRangeNumbersAreRefused) {
  struct OptionRow {
    std::vector<std::string> args;
    int status;
  };
  const OptionRow rows[] = {
      {{"--budget", "-1"}, 2},
      {{"--budget", "18446744073709551615"}, 2},
      {{"--budget", "1000000000000000001"}, 2},
      {{"--budget", "0"}, 2},
      {{"--budget", "12abc"}, 2},
      {{"--budget", ""}, 2},
      {{"--session-budget", "-5"}, 2},
      {{"--wall-limit", "0"}, 2},
      {{"--wall-limit", "-1"}, 2},
      {{"--wall-limit", "nan"}, 2},
      {{"--wall-limit", "1e9"}, 2},
      {{"--budget", "1000000000000000000"}, 0},
      {{"--wall-limit", "30"}, 0},
  };
  for (const OptionRow& row : rows) {
    std::vector<std::string> args = row.args;
    args.push_back(HOSTILE_COM);
    args.push_back("M");
    SCOPED_TRACE(args[0] + " " + args[1]);
    EXPECT_EQ(pcemu(args).status, row.status);
  }
}

}  // namespace
