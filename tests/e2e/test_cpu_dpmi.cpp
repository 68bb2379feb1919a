// The DPMI host and the program's own way into protected mode: DPMI.COM
// checks the host function by function (its exit code is the first check
// that failed), RAW.COM switches by itself with its own GDT and IDT.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/cpu_guest.h"

namespace {

using cpu_test::contains;

emu::cpu::SessionOptions without_host() {
  emu::cpu::SessionOptions o;
  o.runner.dpmi = false;
  return o;
}

TEST(DpmiHost, AClientFindsEveryFunctionItNeeds) {
  emu::Machine m;
  emu::RunReport report = emu::cpu::run_session(m, {"DPMI"}, {}, cpu_test::resolve);
  ASSERT_FALSE(report.aborted) << *report.aborted;
  EXPECT_EQ(report.exit_code(), 0) << "the first failed check";
  EXPECT_EQ(cpu_test::row(m, 1), "3via 0300h") << "INT 21h from 32-bit code, then 0300h with a buffer below 1 MB";
  EXPECT_EQ(cpu_test::row(m, 2), "dpmi ok");
  EXPECT_EQ(cpu_test::row(m, 25), "V") << "a write through the 0002h selector for B800h";
  EXPECT_TRUE(m.notes().empty());
}

TEST(DpmiHost, ASixteenBitClientGetsSixteenBitFrames) {
  emu::Machine m;
  emu::RunReport report = emu::cpu::run_session(m, {"DPMI S"}, {}, cpu_test::resolve);
  ASSERT_FALSE(report.aborted) << *report.aborted;
  EXPECT_EQ(report.exit_code(), 0) << "the first failed check";
  EXPECT_EQ(cpu_test::row(m, 1), "s16-bit");
}

// DOS waits in real mode for a read protected mode asked for, and is idle
// meanwhile: IDLE P counts the prompt's idle interrupt before DPMI R, one per
// key, and the prompt's before IDLE P.
TEST(DpmiHost, AReadThroughTheHostRaisesTheIdleInterrupt) {
  emu::Machine m;
  m.keyboard.push_text("xy\r");
  emu::RunReport report = emu::cpu::run_session(m, {"IDLE", "DPMI R", "IDLE P"}, {}, cpu_test::resolve);
  ASSERT_FALSE(report.aborted) << *report.aborted;
  EXPECT_EQ(report.runs[1].exit_code, 2) << "the line's length";
  EXPECT_EQ(report.runs[2].exit_code, 1 + 3 + 1);
  EXPECT_EQ(cpu_test::row(m, 1), "xy");
}

TEST(DpmiHost, EndingFromProtectedModeGivesEverythingBack) {
  emu::Machine m;
  emu::RunReport report = emu::cpu::run_session(m, {"DPMI X"}, {}, cpu_test::resolve);
  ASSERT_FALSE(report.aborted) << *report.aborted;
  EXPECT_EQ(report.exit_code(), 0x2A) << "INT 21h AX=4C2Ah from protected mode";
  EXPECT_TRUE(cpu_test::all_free(m)) << "the program's block, its environment and the host's data block";
  // The prefix is still in memory: its environment field has the segment again.
  std::vector<emu::MemoryBlock> blocks = m.dos.memory_blocks();
  ASSERT_GE(blocks.size(), 2u);
  EXPECT_EQ(m.memory.read16(emu::linear(blocks[1].segment, 0x2C)), blocks[0].segment);
}

// One client after another, and a program's own switch in between: each
// finds the host (and the CPU) as the first did.
TEST(DpmiHost, ClientsOneAfterAnother) {
  emu::Machine m;
  emu::RunReport report =
      emu::cpu::run_session(m, {"DPMI X", "RAW", "DPMI X", "DPMI"}, {}, cpu_test::resolve);
  ASSERT_FALSE(report.aborted) << *report.aborted;
  ASSERT_EQ(report.runs.size(), 4u);
  EXPECT_EQ(report.runs[0].exit_code, 0x2A);
  EXPECT_EQ(report.runs[1].exit_code, 0);
  EXPECT_EQ(report.runs[2].exit_code, 0x2A);
  EXPECT_EQ(report.runs[3].exit_code, 0);
}

TEST(DpmiHost, ExceptionsEndTheRunWithTheirPlace) {
  struct Row {
    const char* name;
    const char* line;
    const char* report;
  };
  const Row rows[] = {
      {"no handler", "DPMI G", "CPU exception 13 (general protection) at 0087:"},
      {"a handler that passes it on", "DPMI C", "passed on by the program's handler"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    emu::Machine m;
    emu::RunReport report = emu::cpu::run_session(m, {row.line}, {}, cpu_test::resolve);
    ASSERT_TRUE(report.aborted);
    EXPECT_TRUE(contains(*report.aborted, row.report)) << *report.aborted;
    EXPECT_TRUE(contains(*report.aborted, "in protected mode")) << *report.aborted;
  }
}

TEST(DpmiHost, TheSwitchRefusesHostDataOverTheVectors) {
  emu::Machine m;
  emu::RunReport report = emu::cpu::run_session(m, {"DPMI Z"}, {}, cpu_test::resolve);
  ASSERT_FALSE(report.aborted) << *report.aborted;
  EXPECT_EQ(report.exit_code(), 0) << "CF and AX=8021h, still in real mode";
  EXPECT_EQ(m.vector(0x00), 0xF0001000u) << "the vectors untouched";
}

TEST(DpmiHost, HiddenTheClientFindsNoHost) {
  emu::Machine m;
  emu::RunReport report = emu::cpu::run_session(m, {"DPMI"}, without_host(), cpu_test::resolve);
  ASSERT_FALSE(report.aborted) << *report.aborted;
  EXPECT_EQ(report.exit_code(), 1) << "INT 2Fh AX=1687h answered nothing";
}

TEST(RawSwitch, OwnTablesExceptionsAndTheWayBack) {
  struct Row {
    const char* name;
    const char* line;
    bool host;
  };
  const Row rows[] = {
      {"no DPMI host", "RAW N", false},
      {"a host it does not use", "RAW", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    emu::Machine m;
    emu::RunReport report = emu::cpu::run_session(
        m, {row.line, row.line}, row.host ? emu::cpu::SessionOptions{} : without_host(), cpu_test::resolve);
    ASSERT_FALSE(report.aborted) << *report.aborted;
    EXPECT_EQ(report.runs[0].exit_code, 0) << "the first failed check";
    EXPECT_EQ(report.runs[1].exit_code, 0) << "again, with the faults of the first run behind it";
    EXPECT_EQ(cpu_test::row(m, 1), "raw ok");
  }
}

}  // namespace
