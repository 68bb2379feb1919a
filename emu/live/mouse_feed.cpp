#include "emu/live/mouse_feed.h"

#include <algorithm>

#include "emu/pc/mouse/driver.h"

namespace emu::live {

// The driver keeps whole cells: a position it no longer holds (a program
// moved the cursor, or a reset) is taken from it again.
int MouseFeed::Axis::move(int driver_pixel, int mickeys, int ratio, int low, int high) {
  if ((pixel & ~7) != driver_pixel) pixel = driver_pixel, rest = 0;
  rest += mickeys * 8;
  int pixels = rest / std::max(ratio, 1);
  rest -= pixels * std::max(ratio, 1);
  pixel = std::clamp(pixel + pixels, low, high);
  return pixel;
}

void MouseFeed::pointer_at(MouseDriver& mouse, int column, int row) {
  if (seen_ && (column != column_ || row != row_)) {
    int x = x_.move(mouse.x, (column - column_) * kMickeysPerColumn, mouse.ratio_h, mouse.min_x, mouse.max_x);
    int y = y_.move(mouse.y, (row - row_) * kMickeysPerRow, mouse.ratio_v, mouse.min_y, mouse.max_y);
    mouse.move(x, y);
  }
  seen_ = true;
  column_ = column;
  row_ = row;
}

void MouseFeed::button(MouseDriver& mouse, int button, bool pressed) {
  if (button < 0 || button > 2) return;
  if (pressed) mouse.press(button);
  else mouse.release(button);
}

}  // namespace emu::live
