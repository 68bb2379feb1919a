// The emulated mouse driver: what real drivers do in text mode, register in,
// register out.
#include <gtest/gtest.h>

#include "emu/pc/machine.h"
#include "support.h"

namespace {

// Checks the INT 33h service by loading AX to DX, raising the interrupt on a fresh machine and
// reading the registers that come back. The tests then look behind the registers at the state the
// requests share: the driver's counter, masks and ratios, the text cells the cursor is drawn into,
// and the request log.
emu::Regs call(emu::Machine& m, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  return test_support::call(m, 0x33, test_support::regs(ax, bx, cx, dx));
}

TEST(PcMouse, ResetAnswersAndLeavesTheCursorHidden) {
  emu::Machine m;
  call(m, 1);
  call(m, 0x0F, 0, 2, 3);
  emu::Regs r = call(m, 0);
  EXPECT_EQ(r.ax(), 0xFFFF);
  EXPECT_EQ(r.bx(), 2);
  EXPECT_FALSE(m.mouse.visible());
  EXPECT_EQ(m.mouse.visibility, -1);
  EXPECT_EQ(m.mouse.screen_mask, 0x77FF);
  EXPECT_EQ(m.mouse.cursor_mask, 0x7700);
  EXPECT_EQ(m.mouse.ratio_h, 8);
  EXPECT_EQ(m.mouse.ratio_v, 16);
  // Showing the cursor had turned this blank cell 0x0720 into 0x7020, so the reset must restore
  // the cell as well as the counter.
  EXPECT_EQ(m.video.cell(41, 13), 0x0720) << "the cursor drawn before the reset is gone";
  EXPECT_EQ(m.mouse.calls.size(), 3u) << "the log survives the reset";
}

TEST(PcMouse, ShowAndHideCountLikeRealDrivers) {
  struct Row { const char* name; std::vector<uint16_t> requests; int counter; };
  const Row rows[] = {
      {"after reset", {}, -1},
      {"show", {1}, 0},
      {"show twice stays at 0", {1, 1}, 0},
      {"hide twice needs two shows", {2, 2, 1, 1}, -1},
      {"hide after show", {1, 2}, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    emu::Machine m;
    call(m, 0);
    for (uint16_t ax : r.requests) call(m, ax);
    // The counter stops at 0 going up but not at -1 going down: 2, 2, 1, 1 runs -1, -2, -3, -2,
    // -1.
    EXPECT_EQ(m.mouse.visibility, r.counter);
  }
}

TEST(PcMouse, SoftwareTextCursorAndsThenXorsTheCell) {
  emu::Machine m;
  m.video.put_cell(40, 12, 'Q', 0x1E);
  call(m, 0);
  call(m, 1);
  // put_cell counts from 0 and cell from 1, so (40, 12) and (41, 13) are one cell. 0x1E51 & 0x77FF
  // is 0x1651, and XOR 0x7700 makes it 0x6151.
  EXPECT_EQ(m.video.cell(41, 13), (0x1E51 & 0x77FF) ^ 0x7700) << "default masks invert the colours";
  // CX is the AND mask and DX the XOR mask: 0x1E51 & 0xFF00 keeps the colours, then 219 (0xDB)
  // fills the character byte.
  call(m, 0x0A, 0, 0xFF00, 219);
  EXPECT_EQ(m.video.cell(41, 13), 0x1EDB) << "character 219 in the cell's own colours";
  call(m, 2);
  EXPECT_EQ(m.video.cell(41, 13), 0x1E51) << "hiding puts the cell back";
  call(m, 1);
  call(m, 4, 0, 0, 0);
  EXPECT_EQ(m.video.cell(41, 13), 0x1E51) << "moving puts the old cell back";
  EXPECT_EQ(m.video.cell(1, 1), 0x07DB);
}

TEST(PcMouse, RatiosPositionAndReleases) {
  emu::Machine m;
  call(m, 0);
  call(m, 0x0F, 0, 4, 9);
  EXPECT_EQ(m.mouse.ratio_h, 4);
  EXPECT_EQ(m.mouse.ratio_v, 9);
  call(m, 0x0F, 0, 0, 16);
  EXPECT_EQ(m.mouse.ratio_h, 4) << "a zero ratio is ignored";

  m.mouse.move(100, 50);
  m.mouse.press(0);
  emu::Regs r = call(m, 3);
  EXPECT_EQ(r.bx(), 1);
  // 100 and 50 are rounded down to multiples of 8: 12 * 8 and 6 * 8.
  EXPECT_EQ(r.cx(), 96);  // text mode: whole cells
  EXPECT_EQ(r.dx(), 48);
  m.mouse.release(0);
  m.mouse.move(200, 80);
  m.mouse.press(0);
  m.mouse.release(0);
  r = call(m, 6, 0);
  EXPECT_EQ(r.bx(), 2);
  EXPECT_EQ(r.cx(), 200);
  EXPECT_EQ(r.dx(), 80);
  r = call(m, 6, 0);
  EXPECT_EQ(r.bx(), 0) << "the count starts again after each request";
}

TEST(PcMouse, NoDriverLeavesRegistersAndLogsNothing) {
  emu::Machine m(emu::MachineOptions{false});
  emu::Regs r = call(m, 0);
  EXPECT_EQ(r.ax(), 0);
  EXPECT_TRUE(m.mouse.calls.empty());
  EXPECT_FALSE(m.vector(0x33) == 0) << "the vector leads to an IRET, not to address 0";
}

TEST(PcMouse, EveryRequestIsLoggedWithItsStep) {
  emu::Machine m;
  call(m, 0);
  m.step = 2;
  call(m, 0x0A, 0, 0xFF00, 65);
  ASSERT_EQ(m.mouse.calls.size(), 2u);
  // Entry 0 is the reset, logged before the step was set to 2.
  const emu::MouseCall& c = m.mouse.calls[1];
  EXPECT_EQ(c.ax, 0x0A);
  EXPECT_EQ(c.cx, 0xFF00);
  EXPECT_EQ(c.dx, 65);
  EXPECT_EQ(c.step, 2);
  EXPECT_EQ(m.mouse.calls[0].out_ax, 0xFFFF);
}

}  // namespace
