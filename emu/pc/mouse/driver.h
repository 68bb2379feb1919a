// The mouse driver: a model of INT 33h that behaves as real drivers do in
// text mode, and the scripted mouse under it.
//
// Reset (AX=0 or 21h) leaves the cursor hidden (visibility -1), the default
// masks 77FFh/7700h and ratios 8/16; show raises the counter to at most 0,
// hide lowers it without limit. While shown, the software text cursor puts
// (cell AND screen mask) XOR cursor mask over the cell under the mouse, and
// the cell comes back when the cursor is hidden or moves. A zero mickey
// ratio is ignored, unknown functions change nothing. Wherever the limits
// (07h/08h) and the position (04h) put the mouse, the cursor's cell is on
// the 80 x 25 page: the nearest cell at its edge. Every request is
// logged with its registers in and out and the step of the run that made it,
// up to kMaxLoggedCalls requests; later ones are only counted
// (calls_not_logged), so a program calling in a loop cannot grow the log
// without bound.
// With no driver present (MachineOptions::mouse_driver false) INT 33h leads
// to a bare IRET: registers come back as they went, nothing is logged.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "emu/pc/regs.h"

namespace emu {

class Memory;

// One request to the mouse driver: registers in and out, and the step of the
// run (the program of a sequence) that made it.
struct MouseCall {
  uint16_t ax, bx, cx, dx;
  uint16_t out_ax, out_bx, out_cx, out_dx;
  int step;
};

constexpr size_t kMaxLoggedCalls = 100'000;

// What the driver keeps, for the report and for tests.
struct MouseState {
  bool present = true;
  int buttons = 2;
  int visibility = -1;          // shown while 0; reset leaves -1
  int x = 320, y = 100;         // pixels, 640 x 200 virtual screen in text mode
  int min_x = 0, max_x = 639, min_y = 0, max_y = 199;
  uint8_t button_state = 0;     // bit 0 left, 1 right, 2 middle
  std::array<uint16_t, 3> press_count{}, release_count{};
  std::array<int, 3> press_x{}, press_y{}, release_x{}, release_y{};
  uint16_t cursor_type = 0;     // 0 software text cursor, 1 hardware
  uint16_t screen_mask = 0x77FF, cursor_mask = 0x7700;
  uint16_t ratio_h = 8, ratio_v = 16;
  // The cell the drawn cursor covers, to put back when it is hidden or moves.
  bool drawn = false;
  uint32_t drawn_at = 0;
  uint16_t saved_cell = 0;
  std::vector<MouseCall> calls;
  uint64_t calls_not_logged = 0;
  bool visible() const { return visibility >= 0; }
};

class MouseDriver : public MouseState {
 public:
  explicit MouseDriver(Memory& memory) : memory_(memory) {}

  // INT 33h with these registers, logged under `step`.
  void interrupt(Regs& r, int step);

  // The scripted mouse: movement in pixels (clamped to the limits, whole
  // cells in text mode) and buttons (0 left, 1 right, 2 middle).
  void move(int x, int y);
  void press(int button);
  void release(int button);

  // The text cursor: drawn at the mouse when visible, or taken away.
  void draw();
  void erase();
  // Reset: the state of a fresh driver; the log and the hardware stay.
  void reset();

 private:
  Memory& memory_;
};

}  // namespace emu
