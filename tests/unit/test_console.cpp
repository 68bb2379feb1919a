// The console over the emulated PC's BIOS: wrapping, scrolling, control
// codes, the held-back extended key and the cursor shapes.
#include <gtest/gtest.h>

#include <string>

#include "emu/pc/machine.h"
#include "platform/console.h"
#include "platform/host/host.h"
#include "support.h"

namespace {

// Gives each test its own machine with the console attached to it. The coloured cell has to be in
// place before console_setup, which takes the text attribute from it. put_cell counts columns and
// rows from 0, while cell, row and the cursor functions count from 1.
class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::host::attach(&m);
    m.video.put_cell(0, 0, ' ', 0x1F);  // white on blue under the cursor at set-up
    platform::console_setup();
  }
  // Detaches before the fixture destroys m, so the host keeps no pointer to a dead machine.
  void TearDown() override { platform::host::attach(nullptr); }
  std::string row(int r) { return test_support::row_text(m, r); }
  emu::Machine m;
};

TEST_F(Console, SetUpTakesTheWholeScreenAndTheAttributeUnderTheCursor) {
  EXPECT_EQ(platform::window_width(), 80);
  EXPECT_EQ(platform::window_height(), 25);
  EXPECT_EQ(platform::text_attribute(), 0x1F);
  platform::write_text("ab");
  // A cell holds the attribute in its high byte and the character in its low byte: 1Fh and 61h for
  // a.
  EXPECT_EQ(m.video.cell(1, 1), 0x1F61);
  EXPECT_EQ(m.video.cell(2, 1), 0x1F62);
  EXPECT_EQ(platform::cursor_column(), 3);
  EXPECT_EQ(platform::cursor_row(), 1);
}

TEST_F(Console, ControlCodes) {
  struct Row { const char* name; std::string text; const char* line1; const char* line2; int col, row; };
  // col and row give the cursor after the text. In the backspace row it goes from column 4 back to
  // 2, X replaces b, and it ends at 3. The bell literal is split because the b would otherwise be
  // read as another hex digit.
  const Row rows[] = {
      {"carriage return", "abc\rX", "Xbc", "", 2, 1},
      {"line feed keeps the column", "ab\ncd", "ab", "  cd", 5, 2},
      {"line break", "ab\r\ncd", "ab", "cd", 3, 2},
      {"backspace moves back without erasing", "abc\b\bX", "aXc", "", 3, 1},
      {"backspace stops at the left edge", "\b\b\bX", "X", "", 2, 1},
      {"bell writes nothing", "a\x07" "b", "ab", "", 3, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A new machine for each row gives a blank screen with the cursor at the top left.
    emu::Machine fresh;
    platform::host::attach(&fresh);
    platform::console_setup();
    platform::write_text(kumel32::ShortString(r.text.data(), r.text.size()));
    auto trimmed = [&](int n) { return test_support::row_text(fresh, n); };
    EXPECT_EQ(trimmed(1), r.line1);
    EXPECT_EQ(trimmed(2), r.line2);
    EXPECT_EQ(platform::cursor_column(), r.col);
    EXPECT_EQ(platform::cursor_row(), r.row);
  }
}

TEST_F(Console, WrapsAtTheRightEdgeAndScrollsPastTheBottom) {
  // x and y fill columns 79 and 80 of the last row; z needs a new row, so the screen moves up by
  // one and xy ends on row 24.
  platform::move_cursor(79, 25);
  m.video.put_cell(0, 0, 'T', 0x07);  // top row, scrolled away
  m.video.put_cell(0, 1, 'S', 0x07);  // second row, becomes the top
  platform::write_text("xyz");
  EXPECT_EQ(row(1), "S");
  EXPECT_EQ(row(24).substr(78), "xy");
  EXPECT_EQ(row(25), "z");
  EXPECT_EQ(m.video.cell(2, 25), 0x1F20) << "the new row takes the text attribute";
  EXPECT_EQ(platform::cursor_column(), 2);
  EXPECT_EQ(platform::cursor_row(), 25);

  platform::write_line_break();
  EXPECT_EQ(row(24), "z");
  EXPECT_EQ(platform::cursor_row(), 25);
  EXPECT_EQ(platform::cursor_column(), 1);
}

TEST_F(Console, MoveCursorOnlyInsideTheWindow) {
  platform::move_cursor(10, 5);
  // Each pair lies outside the 80 by 25 window. The move is ignored, not clamped: (81, 5) leaves
  // column 10, not 80.
  for (auto [col, row] : {std::pair{0, 5}, {81, 5}, {10, 0}, {10, 26}, {-1, -1}}) {
    platform::move_cursor(col, row);
    EXPECT_EQ(platform::cursor_column(), 10);
    EXPECT_EQ(platform::cursor_row(), 5);
  }
  platform::move_cursor(80, 25);
  EXPECT_EQ(platform::cursor_column(), 80);
  EXPECT_EQ(platform::cursor_row(), 25);
}

TEST_F(Console, ExtendedKeysReadAsZeroThenTheScanCode) {
  // Each word has the scan code in its high byte and the character in its low byte. A low byte of
  // 0, or of E0h with a nonzero scan code, reads as 0 and then the scan code.
  m.keyboard.push_key(0x1E61);  // 'a'
  m.keyboard.push_key(0x4B00);  // left arrow, keypad
  m.keyboard.push_key(0x4BE0);  // left arrow, grey block
  m.keyboard.push_key(0x35E0);  // grey "/" on the keypad: E0h with a scan code
  m.keyboard.push_key(0x00E0);  // E0h typed as a character (Alt+224): not extended
  EXPECT_TRUE(platform::key_available());
  EXPECT_EQ(platform::read_key(), 'a');
  EXPECT_EQ(platform::read_key(), 0);
  EXPECT_TRUE(platform::key_available()) << "the held-back byte counts as a key";
  EXPECT_EQ(platform::read_key(), 0x4B);
  EXPECT_EQ(platform::read_key(), 0);
  EXPECT_EQ(platform::read_key(), 0x4B);
  EXPECT_EQ(platform::read_key(), 0);
  EXPECT_EQ(platform::read_key(), 0x35);
  EXPECT_EQ(platform::read_key(), 0xE0);
  EXPECT_FALSE(platform::key_available());
  EXPECT_THROW(platform::read_key(), emu::RunAborted) << "an empty script ends the run, never hangs";
}

TEST_F(Console, CursorShapes) {
  auto shape = [&] { return m.memory.read16(emu::kBiosData + emu::bda::kCursorShape); };
  platform::big_cursor();
  EXPECT_EQ(shape(), 0x010A);
  platform::normal_cursor();
  EXPECT_EQ(shape(), 0x090A);
  // The mode is changed in memory with no new set-up, so normal_cursor has to look it up when
  // called.
  m.memory.write8(emu::kBiosData + emu::bda::kVideoMode, 7);  // monochrome adapter
  platform::normal_cursor();
  EXPECT_EQ(shape(), 0x0B0D);
}

}  // namespace
