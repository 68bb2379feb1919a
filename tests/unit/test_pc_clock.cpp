// The clock: INT 1Ah 00h/01h and INT 21h 2Ah-2Dh over the tick count at
// 40:6Ch, across midnight and with times and dates that do not exist.
#include <gtest/gtest.h>

#include "emu/pc/machine.h"
#include "support.h"

namespace {

using test_support::call;
using test_support::Expect;
using test_support::regs;

constexpr uint32_t kTicks = emu::kBiosData + emu::bda::kTimerTicks;
constexpr uint32_t kMidnight = emu::kBiosData + emu::bda::kMidnightFlag;
// One more tick brings the count back to 0 and is midnight.
constexpr uint32_t kLastTick = emu::Clock::kTicksPerDay - 1;
// A new machine's clock stands here: the rows without a setup read 0x000C005B, one tick later.
constexpr uint32_t kNoon = 0x000C005A;  // the first tick at or after 12:00:00.00

// Leaves the clock one tick short of midnight, so the tick that the next time read lets pass is
// the one that crosses it.
void last_tick(emu::Machine& m) { m.clock.set_ticks(kLastTick); }

// A read of the time lets one tick pass first (host builds: no instructions to count).
TEST(PcClock, Int1aTable) {
  // A row holds its label, an optional setup of the machine, the registers going in (AX, BX, CX,
  // DX in that order) and what must hold afterwards.
  test_support::run_rows(0x1A, {
      {"00h: ticks in CX:DX, one tick after noon", nullptr, regs(0x0000),
       Expect().cx(0x000C).dx(0x005B).al(0).byte(kMidnight, 0)},
      {"00h across midnight: the count back at 0, AL=1, the flag cleared", last_tick, regs(0x0000),
       Expect().cx(0).dx(0).al(1).byte(kMidnight, 0)},
      {"01h sets the ticks from CX:DX", nullptr, regs(0x0100, 0, 0x0012, 0x3456),
       Expect().word(kTicks, 0x3456).word(kTicks + 2, 0x0012)},
      {"01h clears the midnight flag", [](emu::Machine& m) { m.memory.write8(kMidnight, 1); },
       regs(0x0100, 0, 0, 5), Expect().byte(kMidnight, 0)},
      {"an unknown function is noted", nullptr, regs(0x0200), Expect().note("unimplemented INT 1Ah AX=200h")},
  });
}

TEST(PcClock, DosTimeAndDateTable) {
  // Times are packed as CH hour, CL minute, DH second, DL hundredths, so 0x173B with 0x3B63 is
  // 23:59:59.99. Dates have the year in CX, the month in DH and the day in DL: 0x021D is 29
  // February. Weekdays count from Sunday as 0. A refused call gives AL=FFh, and for the times the
  // low word of the tick count must still be noon's.
  test_support::run_rows(0x21, {
      {"2Ah: 1 January 2000, a Saturday", nullptr, regs(0x2A00), Expect().cx(2000).dx(0x0101).al(6)},
      {"2Ch: one tick after noon", nullptr, regs(0x2C00), Expect().cx(0x0C00).dx(0x0009)},
      {"2Ch across midnight", last_tick, regs(0x2C00), Expect().cx(0).dx(0)},
      {"2Dh: 23:59:59.99 is taken, as the day's last tick", nullptr, regs(0x2D00, 0, 0x173B, 0x3B63),
       Expect().al(0).word(kTicks, uint16_t(kLastTick)).word(kTicks + 2, uint16_t(kLastTick >> 16))},
      {"2Dh: hour 24", nullptr, regs(0x2D00, 0, 0x1800, 0), Expect().al(0xFF).word(kTicks, uint16_t(kNoon))},
      {"2Dh: minute 60", nullptr, regs(0x2D00, 0, 0x003C, 0), Expect().al(0xFF).word(kTicks, uint16_t(kNoon))},
      {"2Dh: second 60", nullptr, regs(0x2D00, 0, 0, 0x3C00), Expect().al(0xFF).word(kTicks, uint16_t(kNoon))},
      {"2Dh: hundredths 100", nullptr, regs(0x2D00, 0, 0, 0x0064), Expect().al(0xFF).word(kTicks, uint16_t(kNoon))},
      {"2Bh: 29 February 2024", nullptr, regs(0x2B00, 0, 2024, 0x021D), Expect().al(0)},
      {"2Bh: 29 February 2023", nullptr, regs(0x2B00, 0, 2023, 0x021D), Expect().al(0xFF)},
      {"2Bh: month 13", nullptr, regs(0x2B00, 0, 2000, 0x0D01), Expect().al(0xFF)},
      {"2Bh: day 0", nullptr, regs(0x2B00, 0, 2000, 0x0100), Expect().al(0xFF)},
      {"2Bh: 1979", nullptr, regs(0x2B00, 0, 1979, 0x0101), Expect().al(0xFF)},
      {"2Bh: 2100", nullptr, regs(0x2B00, 0, 2100, 0x0101), Expect().al(0xFF)},
  });
}

TEST(PcClock, DosMovesTheDateOnAcrossMidnight) {
  struct Row {
    const char* name;
    uint16_t date_in;  // DH month, DL day
    uint16_t year_in;
    uint16_t year, date;
    uint8_t weekday;
  };
  // The dates set are 1 January 2000, 29 February 2024 and 31 December 1999; a day later it is a
  // Sunday (0), a Friday (5) and a Saturday (6).
  const Row rows[] = {
      {"into the next day", 0x0101, 2000, 2000, 0x0102, 0},
      {"into March of a leap year", 0x021D, 2024, 2024, 0x0301, 5},
      {"into the next year", 0x0C1F, 1999, 2000, 0x0101, 6},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    emu::Machine m;
    ASSERT_EQ(call(m, 0x21, regs(0x2B00, 0, row.year_in, row.date_in)).al(), 0);
    last_tick(m);
    // This read lets the last tick of the day pass. The date read after it must then give the next
    // day.
    EXPECT_EQ(call(m, 0x21, regs(0x2C00)).cx(), 0x0000) << "midnight";
    emu::Regs r = call(m, 0x21, regs(0x2A00));
    EXPECT_EQ(r.cx(), row.year);
    EXPECT_EQ(r.dx(), row.date);
    EXPECT_EQ(r.al(), row.weekday);
  }
}

TEST(PcClock, ARefusedDateOrTimeLeavesTheClock) {
  emu::Machine m;
  // 2023 has no 29 February, and 0x1800 below asks for hour 24. Both refusals must leave the
  // starting date, 1 January 2000, and noon as they were.
  call(m, 0x21, regs(0x2B00, 0, 2023, 0x021D));
  call(m, 0x21, regs(0x2D00, 0, 0x1800, 0));
  emu::Regs r = call(m, 0x21, regs(0x2A00));
  EXPECT_EQ(r.cx(), 2000);
  EXPECT_EQ(r.dx(), 0x0101);
  // CX alone is compared, hour and minute, because the read itself moves the hundredths on.
  EXPECT_EQ(call(m, 0x21, regs(0x2C00)).cx(), 0x0C00);
}

// Kept on purpose, as on a real PC: INT 1Ah 00h hands the midnight flag to
// its caller and clears it, so DOS, reading the date after, misses the day.
TEST(PcClock, ABiosReadAcrossMidnightMakesDosMissTheDay) {
  emu::Machine m;
  last_tick(m);
  EXPECT_EQ(call(m, 0x1A, regs(0x0000)).al(), 1);
  // Had INT 21h AH=2Ch been the call that crossed midnight, the date here would be 0x0102, as in
  // the test of the date moving on.
  EXPECT_EQ(call(m, 0x21, regs(0x2A00)).dx(), 0x0101);
}

TEST(PcClock, SetTimeReadsBackWithinOneTick) {
  emu::Machine m;
  ASSERT_EQ(call(m, 0x21, regs(0x2D00, 0, 0x0817, 0x2A32)).al(), 0);  // 08:23:42.50
  emu::Regs r = call(m, 0x21, regs(0x2C00));
  EXPECT_EQ(r.cx(), 0x0817);
  EXPECT_EQ(r.dh(), 42);
  EXPECT_GE(r.dl(), 50);
  // A tick is about 5.5 hundredths, so two of them make the 11 allowed. 50 + 11 stays below 100,
  // which is why the second can be compared exactly.
  EXPECT_LE(r.dl(), 50 + 11) << "a tick to reach the time set, and the one the read lets pass";
}

TEST(PcClock, ParseTimeTakesWhatPcemuTimeTakes) {
  struct Row {
    const char* text;
    bool ok;
    emu::TimeOfDay want;
  };
  // Seconds and hundredths may be left out and the hour may have one digit, but a lone digit of
  // hundredths, a bare hour or trailing text is refused.
  const Row rows[] = {
      {"08:23:42.50", true, {8, 23, 42, 50}}, {"8:05", true, {8, 5, 0, 0}},     {"23:59:59", true, {23, 59, 59, 0}},
      {"24:00", false, {}},                    {"12:60", false, {}},              {"12:00:00.5", false, {}},
      {"12:00:00.", false, {}},                {"12", false, {}},                 {"12:00x", false, {}},
      {"", false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // The odd starting values show that a refused text leaves the caller's time untouched; zeros
    // could not be told from a parsed midnight.
    emu::TimeOfDay t{1, 2, 3, 4};
    EXPECT_EQ(emu::Clock::parse_time(row.text, &t), row.ok);
    emu::TimeOfDay want = row.ok ? row.want : emu::TimeOfDay{1, 2, 3, 4};
    EXPECT_EQ(t.hour, want.hour);
    EXPECT_EQ(t.minute, want.minute);
    EXPECT_EQ(t.second, want.second);
    EXPECT_EQ(t.hundredths, want.hundredths);
  }
}

}  // namespace
