// The emulated PC without a CPU: memory, the BIOS (data area, screen,
// keyboard, clock), a small DOS kernel and a mouse driver, all served at
// register level; a composition of those parts, each with its own header:
//   memory.h           the bytes and the memory map
//   bios/data_area.h   the BIOS data area
//   bios/video.h       the text screen and cursor (INT 10h)
//   bios/keyboard.h    the key ring and the script behind it (INT 16h)
//   clock.h            ticks, time and date (INT 1Ah, INT 21h 2Ah-2Dh)
//   dos/kernel.h       the DOS kernel (INT 20h, 21h, 27h)
//   mouse/driver.h     the mouse driver (INT 33h)
//
// Whoever runs code on it (the host backend of the platform layer, or the
// CPU runner) hands software interrupts to interrupt(); the machine only
// records state, and emu/pc/report.h turns that state into text or JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emu/pc/bios/data_area.h"
#include "emu/pc/bios/keyboard.h"
#include "emu/pc/bios/video.h"
#include "emu/pc/clock.h"
#include "emu/pc/dos/kernel.h"
#include "emu/pc/memory.h"
#include "emu/pc/mouse/driver.h"
#include "emu/pc/regs.h"

namespace emu {

struct MachineOptions {
  bool mouse_driver = true;
  // No driver, and INT 33h at 0000:0000 rather than at a bare IRET, as
  // many BIOSes leave it: a program that raises it without looking jumps
  // into the vector table.
  bool null_mouse_vector = false;
};

class Machine {
 public:
  explicit Machine(MachineOptions options = {});
  Machine(const Machine&) = delete;  // the parts hold references to each other
  Machine& operator=(const Machine&) = delete;

  // Serves software interrupt `vector` in C++ with the registers given:
  // 10h, 16h, 1Ah (BIOS), 20h, 21h, 27h (DOS), 33h (mouse); 08h, 1Ch and
  // 28h are hooks with nothing behind them. Any other vector is noted.
  void interrupt(uint8_t vector, Regs& r);

  // The vector table at 0:0. Every vector starts at this machine's ROM
  // stub (INT FEh, vector, IRET at F000:1000+4v), so that a program that
  // chains to an old vector reaches the service and not itself; INT 33h
  // without a mouse driver leads to a bare IRET instead (to 0000:0000 with
  // MachineOptions::null_mouse_vector).
  uint32_t vector(uint8_t v) const { return memory.read32(v * 4u); }
  void set_vector(uint8_t v, uint16_t segment, uint16_t offset);
  // True when the vector still points at this machine's own ROM.
  bool vector_is_ours(uint8_t vector) const;

  // Notes for the report, in order: unimplemented services, oddities. The
  // first kMaxNotes are kept, later ones only counted (notes_left_out), so
  // a program that repeats an oddity in a loop cannot grow them without
  // bound.
  static constexpr size_t kMaxNotes = 1000;
  void note(std::string text);
  // "unimplemented INT 21h AX=4E00h": the vector and AX in hexadecimal.
  void note_unimplemented(uint8_t vector, const Regs& r);
  const std::vector<std::string>& notes() const { return notes_; }
  uint64_t notes_left_out() const { return notes_left_out_; }

  Memory memory;
  Clock clock{memory};
  Video video{memory};
  Keyboard keyboard{memory};
  MouseDriver mouse{memory};
  DosKernel dos{*this};
  int step = 0;                            // stamped on every logged request

 private:
  std::vector<std::string> notes_;
  uint64_t notes_left_out_ = 0;
};

}  // namespace emu
