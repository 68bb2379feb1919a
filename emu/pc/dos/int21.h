// Private to emu/pc/dos: how the INT 21h handlers are laid out.
//
// Each area of DOS (process.cpp, memory.cpp, console.cpp, handles.cpp,
// dta.cpp, system.cpp, time.cpp, files.cpp, dirs.cpp, find.cpp, lfn.cpp) has its handlers, one per function, and
// at the bottom of its file the table of its functions; int21.cpp merges
// the tables into the 256 slots of AH. Adding a function touches only its
// area's file: the handler and its row. Two areas claiming one function is
// a programming error, caught when the slots are first built.
//
// A handler decodes the registers, calls the kernel's operation (kernel.h)
// and sets AX and the carry: dos_fail() for an error code, dos_succeed()
// for success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "emu/pc/regs.h"

namespace emu {

class Machine;

namespace dos {

using Handler = void (*)(Machine& m, Regs& r);

struct Function {
  uint8_t ah;
  Handler handler;
};

struct FunctionTable {
  const Function* rows;
  size_t count;
};

template <size_t N>
FunctionTable table_of(const Function (&rows)[N]) {
  return FunctionTable{rows, N};
}

// The tables of the areas.
FunctionTable process_functions();
FunctionTable memory_functions();
FunctionTable console_functions();
FunctionTable handle_functions();
FunctionTable dta_functions();
FunctionTable system_functions();
FunctionTable time_functions();
FunctionTable file_functions();
FunctionTable directory_functions();
FunctionTable find_functions();
FunctionTable long_name_functions();

// Paths in guest memory: an ASCIIZ string of at most `limit` bytes, its
// zero included (kMaxPath for the 8.3 functions, kMaxLongPath for the
// long-name ones); false when no zero ends it in time (files.cpp).
constexpr size_t kMaxPath = 128;
constexpr size_t kMaxLongPath = 260;
bool read_path(const Machine& m, uint32_t at, size_t limit, std::string* out);

// CF set, AX = code.
inline void dos_fail(Regs& r, uint16_t code) {
  r.set_ax(code);
  r.set_carry(true);
}
// CF clear; AX as the handler left it.
inline void dos_succeed(Regs& r) { r.set_carry(false); }

}  // namespace dos
}  // namespace emu
