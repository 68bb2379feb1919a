// Draws the PC's text screen on an ANSI terminal: each cell's character
// (code page 437 as UTF-8) in its colours, the 16 of the VGA as the
// terminal's 8 colours and their bright forms (SGR 30-37/90-97 for the
// foreground, 40-47 for the background), attribute bit 7 as blink (SGR 5),
// as a VGA sets it up. Only cells that changed since the last update are
// sent; the terminal's cursor is left where the BIOS cursor is.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "emu/pc/bios/video.h"

namespace emu {
class Machine;
}

namespace emu::live {

class Painter {
 public:
  // The bytes that bring the terminal up to the machine's screen.
  std::string update(const Machine& machine);
  // Next update draws every cell (the terminal was cleared).
  void invalidate() { valid_ = false; }

 private:
  std::array<uint16_t, kColumns * kRows> shown_{};
  bool valid_ = false;
};

// The SGR sequence for a PC attribute byte.
std::string ansi_attribute(uint8_t attr);

}  // namespace emu::live
