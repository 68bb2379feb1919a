// The terminal's mouse as the PC's: xterm reports the cell the pointer is
// on; a mouse reports motion. Each cell the pointer moves is kMickeysPerColumn
// (across) or kMickeysPerRow (down) mickeys, and the driver turns mickeys
// into pixels with its ratios (mickeys per 8 pixels, INT 33h 0Fh), as a
// driver does: with the reset's 8 and 16 the PC's cursor moves cell for
// cell with the pointer, a smaller ratio moves it faster. Parts of a pixel
// are kept for the next motion. The first report only marks where the
// pointer is. Buttons are pressed and released on the driver (which counts
// them) where its cursor is.
#pragma once

namespace emu {
class MouseDriver;
}

namespace emu::live {

constexpr int kMickeysPerColumn = 8, kMickeysPerRow = 16;

class MouseFeed {
 public:
  // The pointer at terminal cell (column, row), from 1.
  void pointer_at(MouseDriver& mouse, int column, int row);
  void button(MouseDriver& mouse, int button, bool pressed);

 private:
  // One axis: where the driver's cursor is in pixels, and what is left of
  // a pixel (in pixel x ratio / 8 units: mickeys).
  struct Axis {
    int pixel = 0, rest = 0;
    int move(int driver_pixel, int mickeys, int ratio, int low, int high);
  };
  bool seen_ = false;
  int column_ = 0, row_ = 0;
  Axis x_, y_;
};

}  // namespace emu::live
