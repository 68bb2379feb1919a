// The V86 monitor and its memory manager (RunnerOptions::v86): DOS programs
// run in V86 mode exactly as in real mode, and VCPI.COM holds the VCPI
// server to the interface's register contracts (its exit code is the first
// check that failed; tests/e2e/cpu/vcpi.asm lists them).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/cpu_guest.h"

namespace {

emu::cpu::SessionOptions v86(bool vcpi = true) {
  emu::cpu::SessionOptions o;
  o.runner.v86 = true;
  o.runner.vcpi = vcpi;
  return o;
}

// Real-mode programs see nothing of the monitor: the same screen, exit codes
// and notes as on a PC in real mode, and the same instructions.
TEST(V86Monitor, ProgramsRunAsInRealMode) {
  for (const char* guest : {"DISPATCH", "IDLE", "MEMORY", "FAULT", "TIMER"}) {
    SCOPED_TRACE(guest);
    emu::Machine real, virtual86;
    emu::cpu::SessionOptions plain;
    plain.count = true;
    emu::cpu::SessionOptions monitored = v86();
    monitored.count = true;
    emu::RunReport a = emu::cpu::run_session(real, {guest}, plain, cpu_test::resolve);
    emu::RunReport b = emu::cpu::run_session(virtual86, {guest}, monitored, cpu_test::resolve);
    EXPECT_EQ(a.aborted, b.aborted);
    EXPECT_EQ(a.exit_code(), b.exit_code());
    EXPECT_EQ(a.instructions, b.instructions) << "entering V86 mode counts for no program";
    EXPECT_EQ(cpu_test::rows(real), cpu_test::rows(virtual86));
    EXPECT_EQ(real.notes(), virtual86.notes());
  }
}

TEST(V86Monitor, TheCpuShowsV86Mode) {
  emu::Machine m;
  emu::RunReport report = emu::cpu::run_session(m, {"RAW"}, v86(), cpu_test::resolve);
  ASSERT_FALSE(report.aborted) << *report.aborted;
  EXPECT_EQ(report.exit_code(), 1) << "SMSW shows PE: no raw switch";
}

// What V86 mode forbids (HLT, at privilege 3) ends the run with its reason,
// and the monitor takes the next program as before.
TEST(V86Monitor, APrivilegedInstructionEndsTheRunOnly) {
  emu::Machine m;
  emu::cpu::RunnerOptions o;
  o.v86 = true;
  emu::cpu::Runner runner(m, o);
  emu::cpu::RunResult halt = runner.run_image({0xFA, 0xF4}, "C:\\HALT.COM", "");  // cli; hlt
  ASSERT_TRUE(halt.aborted);
  EXPECT_TRUE(cpu_test::contains(*halt.aborted, "CPU exception 13 (general protection)")) << *halt.aborted;
  EXPECT_TRUE(cpu_test::contains(*halt.aborted, "in V86 mode")) << *halt.aborted;
  emu::cpu::RunResult next = runner.run_image({0xB8, 0x05, 0x4C, 0xCD, 0x21}, "C:\\EXIT.COM", "");
  EXPECT_FALSE(next.aborted);
  EXPECT_EQ(next.exit_code, 5);
  EXPECT_TRUE(cpu_test::all_free(m));
}

TEST(VcpiServer, MeetsTheRegisterContracts) {
  emu::Machine m;
  emu::RunReport report = emu::cpu::run_session(m, {"VCPI", "VCPI"}, v86(), cpu_test::resolve);
  ASSERT_FALSE(report.aborted) << *report.aborted;
  ASSERT_EQ(report.runs.size(), 2u);
  EXPECT_EQ(report.runs[0].exit_code, 0) << "the first failed check";
  EXPECT_EQ(report.runs[1].exit_code, 0) << "the monitor as the first run found it";
  EXPECT_EQ(cpu_test::row(m, 1), "vcpi okvcpi ok");
  EXPECT_TRUE(m.notes().empty());
  EXPECT_TRUE(cpu_test::all_free(m));
}

// The manager is found by its name whatever it offers; only VCPI fails
// without the server, and without the monitor the CPU is in real mode.
TEST(VcpiServer, WhatAProgramFindsWithoutIt) {
  struct Row {
    const char* name;
    emu::cpu::SessionOptions options;
    int first_failed;
  };
  const std::vector<Row> rows = {{"no VCPI: DE00h fails", v86(false), 4}, {"real mode", {}, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    emu::Machine m;
    emu::RunReport report = emu::cpu::run_session(m, {"VCPI"}, r.options, cpu_test::resolve);
    ASSERT_FALSE(report.aborted) << *report.aborted;
    EXPECT_EQ(report.exit_code(), r.first_failed);
  }
}

// A fresh engine every few dozen programs starts V86 mode again.
TEST(VcpiServer, ServesProgramAfterProgramAcrossFreshEngines) {
  emu::Machine m;
  std::vector<std::string> lines(70, "VCPI");
  emu::RunReport report = emu::cpu::run_session(m, lines, v86(), cpu_test::resolve);
  ASSERT_FALSE(report.aborted) << *report.aborted;
  ASSERT_EQ(report.runs.size(), lines.size());
  for (size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(report.runs[k].exit_code, 0) << k;
}

}  // namespace
