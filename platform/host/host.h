// The seam served by the emulated PC: a host build of a program runs its
// platform calls against emu::Machine, as the DOS build runs them against a
// real PC.
#pragma once

#include <cstdint>
#include <string>

#include "emu/pc/machine.h"
#include "platform/startup.h"

namespace platform::host {

// Where a host program's prefix and transfer buffer live in the machine.
constexpr uint16_t kPspSegment = 0x0800;
constexpr uint16_t kTransferSegment = 0x0810;
constexpr size_t kTransferSize = 0x4000;
constexpr uint16_t kEnvironmentSegment = 0x0700;   // up to the prefix: 4 KB
constexpr size_t kEnvironmentSize = 0x1000;

// Thrown by platform::exit to unwind back to whoever started the program.
struct ProgramExit {
  uint8_t code;
};

// The machine intr() serves; a test may attach one directly to call platform
// routines without running a whole program.
void attach(emu::Machine* machine);
emu::Machine* attached();

// Writes a prefix with this command tail (cut at 126 characters) and an
// environment of the kernel's variables (DosKernel::environment, what fits
// in 4 KB) into the machine and makes it the running program's.
void set_command_tail(emu::Machine& machine, const std::string& tail);

// Runs a program on the machine, from start-up to exit, and returns its exit
// code. emu::RunAborted passes through.
int run_program(emu::Machine& machine, const std::string& tail, MainRoutine main_routine);

}  // namespace platform::host
