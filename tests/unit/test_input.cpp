// Keyboard, mouse buttons and timing on the emulated PC: the shift flags,
// emptying the key buffer, the mouse cells and release counts, the time in
// hundredths and the busy wait, across midnight too.
#include <gtest/gtest.h>

#include "emu/pc/machine.h"
#include "kumel32/input.h"
#include "platform/console.h"
#include "platform/host/host.h"
#include "platform/mouse.h"

namespace {

using namespace kumel32;

constexpr LONGINT kDay = 8640000;

class Input : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::host::attach(&m);
    platform::console_setup();
    platform::INITMOUSE();
  }
  void TearDown() override { platform::host::attach(nullptr); }
  void shift_flags(uint8_t flags) { m.memory.write8(emu::kBiosData + emu::bda::kShiftFlags, flags); }
  // Hundredths since midnight of the clock now, as DOS gives them.
  LONGINT now() {
    emu::TimeOfDay t = emu::Clock::time_of_ticks(m.memory.read32(emu::kBiosData + emu::bda::kTimerTicks));
    return ((t.hour * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths;
  }
  emu::Machine m;
};

TEST_F(Input, ShiftCtrlAltFromTheFlags) {
  struct Row { const char* name; uint8_t flags; bool shift, ctrl, alt; };
  const Row rows[] = {
      {"nothing held", 0x00, false, false, false}, {"right Shift", 0x01, true, false, false},
      {"left Shift", 0x02, true, false, false},    {"both Shifts", 0x03, true, false, false},
      {"Caps Lock alone", 0x40, false, false, false}, {"Ctrl", 0x04, false, true, false},
      {"Alt", 0x08, false, false, true},           {"every lock and Insert", 0xF0, false, false, false},
      {"all held", 0x0F, true, true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    shift_flags(r.flags);
    EXPECT_EQ(TASTI_SPECIALI(), r.flags);
    EXPECT_EQ(SHIFT(), r.shift);
    EXPECT_EQ(CTRL(), r.ctrl);
    EXPECT_EQ(ALT(), r.alt);
  }
}

TEST_F(Input, TastVuotaTakesEveryWaitingByteAndNeverWaits) {
  m.keyboard.push_key(0x4B00);  // Left: 0, then its scan code
  m.keyboard.push_key(0x1E61);  // a
  TAST_VUOTA();
  EXPECT_TRUE(m.keyboard.empty());
  EXPECT_FALSE(platform::key_available()) << "no scan code held back either";
  TAST_VUOTA();  // nothing waiting: returns at once (a read would end the run)
}

TEST_F(Input, ClickGivesCellsFromOneAndTheButtons) {
  struct Row { int x, y; BYTE column, row; };
  const Row rows[] = {{0, 0, 1, 1}, {7, 15, 1, 2}, {632, 192, 80, 25}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.x << "," << r.y);
    m.mouse.move(r.x, r.y);
    m.mouse.press(1);
    BYTE x = 0, y = 0, buttons = 0;
    CLICK(x, y, buttons);
    EXPECT_EQ(x, r.column);
    EXPECT_EQ(y, r.row);
    EXPECT_EQ(buttons, 2) << "the right button held";
    m.mouse.release(1);
  }
  const emu::MouseCall& call = m.mouse.calls.back();
  EXPECT_EQ(call.ax, 3);
  EXPECT_EQ(call.bx, 0) << "AX alone is set";
}

TEST_F(Input, RilascioCountsReleasesSinceTheLastQuery) {
  BYTE x = 0, y = 0, count = 9;
  RILASCIO(x, y, count);
  EXPECT_EQ(count, 0) << "no release yet";
  m.mouse.move(80, 16);
  m.mouse.press(0);
  m.mouse.release(0);
  m.mouse.move(632, 192);
  m.mouse.press(0);
  m.mouse.release(0);
  m.mouse.move(8, 8);
  RILASCIO(x, y, count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(x, 80) << "where the last release was, not where the mouse is";
  EXPECT_EQ(y, 25);
  RILASCIO(x, y, count);
  EXPECT_EQ(count, 0) << "the driver counts from 0 again";
  EXPECT_EQ(m.mouse.calls.back().ax, 6);
  EXPECT_EQ(m.mouse.calls.back().bx, 0) << "the left button";
}

TEST_F(Input, WithoutADriverClickAndRilascioReportNothing) {
  emu::Machine bare(emu::MachineOptions{false});
  platform::host::attach(&bare);
  platform::INITMOUSE();
  BYTE x = 9, y = 9, b = 9;
  CLICK(x, y, b);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 1);
  EXPECT_EQ(b, 0);
  RILASCIO(x, y, b);
  EXPECT_EQ(b, 0);
}

// DOS keeps the time in timer ticks, so it answers only the times at which
// a tick begins: the rows are such times (12:34:56.75 is the tick nearest
// 12:34:56.78; 23:59:59.79 is the day's last, which 23:59:59.99 sets).
TEST_F(Input, Time100) {
  m.clock.advance_on_read = false;
  struct Row { emu::TimeOfDay set; LONGINT hundredths; };
  const Row rows[] = {
      {{0, 0, 0, 0}, 0},
      {{12, 34, 56, 75}, 4529675},
      {{23, 59, 59, 99}, 8639979},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.hundredths);
    ASSERT_TRUE(m.clock.set_time_of_day(r.set));
    EXPECT_EQ(TIME100(), r.hundredths);
  }
}

// DELAY2 reads the clock as fast as it can; in host builds each read lets
// one tick (about 5.5 hundredths) pass, so the wait is a number of readings.
// The model: readings one tick apart, time counted from the start reading
// with every midnight passed; the wait ends at the first reading more than
// TEMPO after the start.
TEST_F(Input, Delay2EndsAtTheFirstReadingPastItsTime) {
  struct Row { const char* name; emu::TimeOfDay start; LONGINT tempo; LONGINT at_least, at_most; };
  const Row rows[] = {
      {"100 at noon", {12, 0, 0, 0}, 100, 101, 106},
      {"0: the first reading that differs", {12, 0, 0, 0}, 0, 1, 6},
      {"negative: after one reading", {12, 0, 0, 0}, -5, 0, 6},
      {"100 from 23:59:59.50 waits its whole time across midnight", {23, 59, 59, 50}, 100, 101, 106},
      {"a day and a little more lasts that long", {6, 0, 0, 0}, kDay + 50, kDay + 51, kDay + 56},
  };
  const uint32_t at = emu::kBiosData + emu::bda::kTimerTicks;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(m.clock.set_time_of_day(r.start));
    uint64_t start_tick = m.memory.read32(at) + 1;  // the first reading lets a tick pass
    DELAY2(r.tempo);
    uint64_t ticks = m.memory.read32(at);
    if (ticks < start_tick % emu::Clock::kTicksPerDay || r.tempo >= kDay) ticks += emu::Clock::kTicksPerDay;
    auto hundredths = [](uint64_t tick) {
      emu::TimeOfDay t = emu::Clock::time_of_ticks(uint32_t(tick % emu::Clock::kTicksPerDay));
      return LONGINT(tick / emu::Clock::kTicksPerDay) * kDay + ((t.hour * 60 + t.minute) * 60 + t.second) * 100 +
             t.hundredths;
    };
    LONGINT waited = hundredths(ticks) - hundredths(start_tick);
    EXPECT_GE(waited, r.at_least);
    EXPECT_LE(waited, r.at_most);
    if (r.tempo >= 0) {
      EXPECT_LE(hundredths(ticks - 1) - hundredths(start_tick), r.tempo) << "the reading before was not enough";
    } else {
      EXPECT_EQ(ticks, start_tick + 1) << "one reading after the start";
    }
  }
}

}  // namespace
