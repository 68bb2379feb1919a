// MOUSERES.EXE in DOSBox, a real DOS with a real mouse driver that none of us
// wrote, and the same command sequence in pcemu: both machines must see the
// same thing through IDLECHK.COM.
//
// DOSBox never raises INT 28h itself, so every idle interrupt here is one the
// helper raised: the counts are exact. Its driver is always there; the "no
// driver" cases unplug it with IDLECHK U (an IRET) and N (a null vector).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/dosbox.h"
#include "tests/common/idlecheck.h"
#include "tests/common/pcemu.h"

namespace {

using dos_test::DosStep;
using dos_test::IdleCheck;

const std::string kMessage = "\r\nGestore mouse assente.\r\n";

struct Scenario {
  const char* name;
  std::vector<DosStep> steps;
  std::vector<IdleCheck> checks;  // what each plain IDLECHK run must report
  bool message;                   // MOUSERES says there is no driver
  int resident_copies;            // MOUSERES runs that stay resident
};

DosStep idlechk(const char* args = "") { return {KUMEL_IDLECHK_COM, args}; }
DosStep mouseres() { return {KUMEL_MOUSERES_EXE, ""}; }

const IdleCheck kOneCopy{{"vec28", "block:0020"}, {"newer", "0"}, {"shows", "1,1"}, {"mouse", "0,0"},
                         {"chain", "1,1"},        {"regs", "ok"}, {"flags", "ok"}};
const IdleCheck kTwoCopies{{"vec28", "block:0020"}, {"newer", "0"}, {"shows", "2,2"}, {"mouse", "0,0"},
                           {"chain", "1,1"},        {"regs", "ok"}, {"flags", "ok"}};
const IdleCheck kUntouched{{"vec28", "sentinel"}, {"newer", "0"}, {"shows", "0,0"}, {"mouse", "0,0"},
                           {"chain", "1,1"},      {"regs", "ok"}, {"flags", "ok"}};

// One row per scenario. The sentinel of IDLECHK H/U is the "previous
// handler" that MOUSERES must chain to.
const Scenario kScenarios[] = {
    // Installs with the driver; a second run stacks a second copy in front,
    // and each idle interrupt makes one show request per copy, still reaches
    // the old handler once, and hands every register and flag back.
    {"DriverPresent",
     {idlechk("H"), mouseres(), idlechk(), mouseres(), idlechk()},
     {kOneCopy, kTwoCopies},
     false,
     2},
    // No driver: the message, and neither the vector nor memory changes
    // (the two checks around the run agree, free memory included).
    {"NoDriver", {idlechk("U"), idlechk(), mouseres(), idlechk()}, {kUntouched, kUntouched}, true, 0},
    // INT 33h at 0000:0000, as many BIOSes leave it: MOUSERES reads the
    // vector and raises nothing (raising it would run the vector table).
    {"NullVector", {idlechk("N"), idlechk(), mouseres(), idlechk()}, {kUntouched, kUntouched}, true, 0},
};

// gtest prints a parameter on failure; the name says all.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class MouseresInDosbox : public ::testing::TestWithParam<Scenario> {};

// The checks in order, from the lines the helper printed.
std::vector<IdleCheck> checks_of(const std::vector<std::string>& lines) { return dos_test::idle_checks(lines); }

void expect_checks(const Scenario& s, const std::vector<IdleCheck>& seen) {
  ASSERT_EQ(seen.size(), s.checks.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE("check " + std::to_string(i) + ": " + dos_test::describe(seen[i]));
    EXPECT_EQ(dos_test::portable(seen[i]), s.checks[i]);
  }
  if (!s.message) return;
  // Nothing stayed resident: the same memory is free before and after.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].at("free"), seen[1].at("free"));
}

TEST_P(MouseresInDosbox, SameOutcomeAsInPcemu) {
  const Scenario& s = GetParam();
  dos_test::DosboxSession box = dos_test::run_in_dosbox(std::string("mouseres_") + s.name, s.steps);
  ASSERT_EQ(box.status, 0) << "run_dosbox.sh failed; DOSBox said:\n" << box.log;

  std::vector<std::string> lines;
  for (size_t i = 0; i < s.steps.size(); ++i) {
    SCOPED_TRACE("DOSBox step " + std::to_string(i) + ": " + s.steps[i].program + " " + s.steps[i].args);
    EXPECT_EQ(box.exit_codes[i], 0) << "exit code 0 in both outcomes";
    if (s.steps[i].program == KUMEL_MOUSERES_EXE) {
      EXPECT_EQ(box.outputs[i], s.message ? kMessage : "") << "on a line of its own, CR LF on both sides";
    }
    for (const std::string& line : dos_test::split_lines(box.outputs[i])) lines.push_back(line);
  }
  std::vector<IdleCheck> in_dosbox = checks_of(lines);
  {
    SCOPED_TRACE("DOSBox");
    expect_checks(s, in_dosbox);
  }

#if KUMEL_PCEMU_HAS_CPU
  dos_test::PcemuRun pc = dos_test::run_pcemu(dos_test::pcemu_commands(s.steps));
  ASSERT_EQ(pc.status, 0) << pc.raw;
  SCOPED_TRACE("pcemu");
  const auto& runs = pc.report["runs"].array;
  ASSERT_GE(runs.size(), s.steps.size()) << pc.raw;
  int copies = 0;
  for (size_t i = 0; i < s.steps.size(); ++i) {
    SCOPED_TRACE("pcemu step " + std::to_string(i));
    EXPECT_EQ(runs[i]["exit_code"].as_int(), box.exit_codes[i]);
    if (s.steps[i].program == KUMEL_MOUSERES_EXE) {
      EXPECT_EQ(runs[i]["resident_bytes"].as_int(), s.resident_copies ? 512 : 0);
      copies += runs[i]["resident_bytes"].as_int() / 512;
    }
  }
  EXPECT_EQ(copies, s.resident_copies);
  std::vector<std::string> rows = dos_test::screen_rows(pc.report);
  bool message_row = false;
  for (const std::string& row : rows) message_row |= row == "Gestore mouse assente.";
  EXPECT_EQ(message_row, s.message);
  std::vector<IdleCheck> in_pcemu = checks_of(rows);
  expect_checks(s, in_pcemu);
  // The agreement itself, field by field, free memory aside.
  ASSERT_EQ(in_pcemu.size(), in_dosbox.size());
  for (size_t i = 0; i < in_pcemu.size(); ++i)
    EXPECT_EQ(dos_test::portable(in_pcemu[i]), dos_test::portable(in_dosbox[i])) << "check " << i;
#else
  // Built before pcemu had its CPU runner: the DOSBox side is all there is.
  RecordProperty("pcemu", "no CPU runner in this build; comparison left out");
#endif
}

INSTANTIATE_TEST_SUITE_P(Scenarios, MouseresInDosbox, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

}  // namespace
