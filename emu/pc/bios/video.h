// The text screen of mode 3, page 0: 80 x 25 cells of (attribute << 8 |
// character) in video memory at B800:0000, and the cursor in the BIOS data
// area. Everything lives in memory, so programs that write the screen or
// the cursor bytes directly and programs that call INT 10h agree.
//
// Two ways of counting, kept apart by name: cell(), cursor_column(),
// cursor_row() and screen_line() count from 1 (as reports and people do);
// put_cell(), set_cursor() and scroll() take BIOS coordinates from 0.
// Writes outside the screen are ignored.
#pragma once

#include <cstdint>
#include <string>

namespace emu {

class Memory;

constexpr int kColumns = 80;
constexpr int kRows = 25;

// A window of the screen, BIOS coordinates from 0, corners included.
struct Window {
  int top = 0, left = 0, bottom = kRows - 1, right = kColumns - 1;
};

class Video {
 public:
  enum class Direction { kUp, kDown };

  explicit Video(Memory& memory) : memory_(memory) {}

  // Fills the screen with blanks in attribute 07h (the start-up screen).
  void clear();

  uint16_t cell(int column, int row) const;  // from 1
  int cursor_column() const;                 // from 1
  int cursor_row() const;
  std::string screen_line(int row) const;    // raw CP437 bytes, 80 of them

  void put_cell(int column0, int row0, uint8_t ch, uint8_t attr);  // from 0
  void set_cursor(int column0, int row0);                            // from 0

  // INT 10h 06h/07h: moves the window's contents `lines` rows up or down,
  // blanking the rows that open with `attr`. 0 lines, or more than the
  // window holds, blanks the whole window. A window reaching past the
  // screen is cut at its edge; an empty one does nothing.
  void scroll(Direction direction, int lines, uint8_t attr, Window window);

  // Teletype output as the BIOS does it: bell, backspace, CR and LF act,
  // other characters are written in the attribute already in the cell and
  // the cursor advances; past the last row the screen scrolls up, the new
  // row taking the attribute of the cell at the cursor.
  void teletype(uint8_t ch);

 private:
  uint32_t address(int column0, int row0) const;
  Memory& memory_;
};

}  // namespace emu
