// The CPU runner's own clock: time passes with the instructions run (a busy
// wait ends), the timer interrupt reaches programs that hook INT 08h or
// INT 1Ch as the hardware would deliver it, and the instruction budget stops
// every shape of endless loop at one place, with and without an exact count.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/cpu_guest.h"

namespace {

using cpu_test::contains;
using cpu_test::guest;

emu::cpu::RunResult run(const std::string& name, const std::string& tail, bool count, uint64_t budget = 0) {
  emu::Machine m;
  emu::cpu::RunnerOptions options;
  options.count = count;
  if (budget) options.budget = budget;
  emu::cpu::Runner runner(m, options);
  return runner.run_file(guest(name), tail);
}

// TIMER ends with the number of its first failed check (timer.asm).
TEST(CpuClock, BusyWaitsEndAndHookedTicksArriveAsTheHardwareDeliversThem) {
  struct Row {
    const char* name;
    const char* tail;
  };
  const Row rows[] = {
      {"a busy wait on 0040:006Ch with no handler ends", " W"},
      {"INT 1Ch counts ticks while IF is set, none while clear, then the one held", " C"},
      {"an INT 08h handler that chains to the BIOS's makes INT 1Ch run too", " 8"},
      {"no tick is delivered inside a handler still running, even with IF set", " N"},
  };
  for (bool count : {false, true})
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (count ? ", counting" : ""));
      emu::cpu::RunResult r = run("TIMER.COM", row.tail, count);
      EXPECT_FALSE(r.aborted) << *r.aborted;
      EXPECT_EQ(r.exit_code, 0) << "the first failed check";
    }
}

TEST(CpuClock, AProgramSeesTheSameClockWithAndWithoutAnExactCount) {
  emu::cpu::RunResult plain = run("TIMER.COM", " T", false);
  emu::cpu::RunResult counted = run("TIMER.COM", " T", true);
  EXPECT_EQ(plain.exit_code, 6) << "400,000 instructions of the loop: 6 ticks of 65,536";
  EXPECT_EQ(counted.exit_code, plain.exit_code);
  EXPECT_EQ(counted.instructions, plain.instructions) << "with no fault, blocks count what runs";
}

TEST(CpuBudget, EveryShapeOfRunawayStopsAtOnePlace) {
  struct Row {
    const char* name;
    const char* tail;
  };
  const Row rows[] = {
      {"jmp $", " J"},
      {"a long straight loop", " S"},
      {"a loop of REP string instructions", " R"},
      {"a loop in protected mode", " P"},
  };
  const uint64_t budget = 20000;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    emu::cpu::RunResult first = run("RUNAWAY.COM", row.tail, false, budget);
    ASSERT_TRUE(first.aborted);
    EXPECT_TRUE(contains(*first.aborted, "runaway program: 20000 instructions without an end, at ")) << *first.aborted;
    EXPECT_LE(first.instructions, budget);
    for (bool count : {false, true}) {
      emu::cpu::RunResult again = run("RUNAWAY.COM", row.tail, count, budget);
      ASSERT_TRUE(again.aborted);
      EXPECT_EQ(*again.aborted, *first.aborted) << (count ? "counting" : "again");
      EXPECT_LE(again.instructions, budget);
    }
  }
}

}  // namespace
