// The interrupt services of the emulated PC, one entry point per vector,
// and the shape every service's dispatch takes: a table of (function
// number, handler) rows at the bottom of the service's file.
//
// Private to emu/pc: Machine::interrupt() reaches these through its own
// table; outside code calls Machine::interrupt(). A function a table lacks
// is for the service to answer (most note it in the report, as
// note_unimplemented() words it; the mouse driver ignores it, as real ones
// do).
#pragma once

#include <cstddef>
#include <cstdint>

#include "emu/pc/regs.h"

namespace emu {

class Machine;

using ServiceHandler = void (*)(Machine& m, Regs& r);

// One function of a service: its number (AH, or AX for INT 33h) and handler.
struct ServiceFunction {
  uint16_t number;
  ServiceHandler handler;
};

// Runs the row of `table` for `number`; false when the table has none.
template <size_t N>
bool dispatch(const ServiceFunction (&table)[N], uint16_t number, Machine& m, Regs& r) {
  for (const ServiceFunction& f : table)
    if (f.number == number) {
      f.handler(m, r);
      return true;
    }
  return false;
}

void int10_video(Machine& m, Regs& r);     // bios/int10.cpp
void int16_keyboard(Machine& m, Regs& r);  // bios/int16.cpp
void int1a_clock(Machine& m, Regs& r);     // bios/int1a.cpp

}  // namespace emu
