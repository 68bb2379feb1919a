// The screen-cell routines on the emulated PC: the attribute's bits, one
// BIOS request per routine, and the XY variants putting the cursor back by
// the console's rule (a position outside the window does not move it).
#include <gtest/gtest.h>

#include "emu/pc/machine.h"
#include "kumel32/screen.h"
#include "platform/console.h"
#include "platform/host/host.h"

namespace {

using namespace kumel32;

class ScreenCells : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::host::attach(&m);
    platform::console_setup();
  }
  void TearDown() override { platform::host::attach(nullptr); }
  void cursor_at(int column, int row) { m.video.set_cursor(column - 1, row - 1); }
  int column() const { return m.video.cursor_column(); }
  int row() const { return m.video.cursor_row(); }
  emu::Machine m;
};

TEST_F(ScreenCells, TheAttributesBits) {
  struct Row { uint8_t attribute; BYTE text, back; bool lamp; };
  const Row rows[] = {{0x1E, 14, 1, false}, {0x8F, 15, 0, true}, {0xF0, 0, 7, true}, {0x07, 7, 0, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "attribute " << std::hex << int(r.attribute));
    m.video.put_cell(4, 2, 'k', r.attribute);  // column 5, row 3
    cursor_at(5, 3);
    EXPECT_EQ(CHAR_VIDEO(), 'k');
    EXPECT_EQ(TXTCOLOR(), r.text);
    EXPECT_EQ(BACKCOLOR(), r.back);
    EXPECT_EQ(LAMP(), r.lamp);
    cursor_at(70, 20);
    EXPECT_EQ(CHAR_VIDEOXY(5, 3), 'k');
    EXPECT_EQ(TXTCOLORXY(5, 3), r.text);
    EXPECT_EQ(BACKCOLORXY(5, 3), r.back);
    EXPECT_EQ(LAMPXY(5, 3), r.lamp);
    EXPECT_EQ(column(), 70) << "the cursor is back";
    EXPECT_EQ(row(), 20);
  }
}

TEST_F(ScreenCells, APositionOutsideTheWindowReadsUnderTheCursor) {
  m.video.put_cell(69, 19, 'u', 0x8F);  // under the cursor at (70, 20)
  m.video.put_cell(0, 4, 'x', 0x1E);
  struct Row { const char* name; BYTE x, y; };
  const Row rows[] = {{"column 0", 0, 5}, {"row 0", 1, 0}, {"column 81", 81, 5}, {"row 26", 1, 26}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    cursor_at(70, 20);
    EXPECT_EQ(CHAR_VIDEOXY(r.x, r.y), 'u');
    EXPECT_EQ(TXTCOLORXY(r.x, r.y), 15);
    EXPECT_EQ(LAMPXY(r.x, r.y), true);
    EXPECT_EQ(column(), 70);
    EXPECT_EQ(row(), 20);
  }
}

TEST_F(ScreenCells, InANarrowedWindowTheCursorCannotGoBackOutsideIt) {
  m.video.put_cell(2, 1, 'n', 0x07);
  cursor_at(70, 20);              // placed, then the window narrowed
  platform::set_window_size(40, 10);
  EXPECT_EQ(CHAR_VIDEOXY(3, 2), 'n');
  EXPECT_EQ(column(), 3) << "70 lies outside the window: the cursor stays at X";
  EXPECT_EQ(row(), 2);
  EXPECT_EQ(CHAR_VIDEOXY(41, 2), 'n') << "41 is outside the window now";
}

}  // namespace
