// The DOS kernel: its state and its operations, apart from the register
// handlers that decode INT 21h requests into them (dos/int21.h).
//
// Its parts, each in its own file under dos/:
//   processes     load and end programs, the running program's prefix,
//                 how the last one ended (process.cpp, psp.h);
//   memory arena  MS-DOS's memory control blocks (memory.cpp);
//   handles       what each handle stands for (handles.h);
//   drives        letters, current directories, host folders (drives.h);
//   DTA           the disk transfer address, later the searches (dta.cpp);
//   console input the state of a character read in progress (console.cpp).
// Operations return 0 or a DOS error code (dos/errors.h) and leave the
// registers to the handlers, which set AX and the carry from what they
// return. The one exception is console_input_step(): one step of a waiting
// INT 21h call, which a CPU runner drives itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "emu/pc/dos/drives.h"
#include "emu/pc/dos/errors.h"
#include "emu/pc/dos/handles.h"
#include "emu/pc/memory.h"
#include "emu/pc/regs.h"

namespace emu {

class Machine;

// Why a program stopped, as DOS was asked to stop it.
struct ProgramEnd {
  uint8_t code = 0;
  bool resident = false;
  uint16_t resident_paragraphs = 0;
};

// One block of the DOS memory arena: the segment of its data (one paragraph
// above its control block), its size, its owner's prefix (0 = free) and, for
// a program's own block, the program's name.
struct MemoryBlock {
  uint16_t segment;
  uint16_t paragraphs;
  uint16_t owner;
  std::string name;
};

// A program DOS has loaded (EXEC, load and go), ready for its first
// instruction, or the DOS error that refused it (error != 0).
struct LoadedProgram {
  uint16_t error = 0;
  uint16_t psp = 0, environment = 0;
  uint16_t cs = 0, ip = 0, ss = 0, sp = 0;
};

// The disk transfer address (INT 21h 1Ah/2Fh); a program starts with PSP:80h.
struct DiskTransferArea {
  uint16_t segment = 0, offset = 0x80;
};

// A character read in progress: the line of 0Ah so far, and the second half
// of an extended key that 01h/06h/07h/08h give in two reads.
struct ConsoleInput {
  int line_length = -1;        // characters so far, -1 idle
  uint8_t held_scan = 0;
};

class DosKernel {
 public:
  explicit DosKernel(Machine& machine) : machine_(machine) {}
  DosKernel(const DosKernel&) = delete;
  DosKernel& operator=(const DosKernel&) = delete;

  // INT 21h (int21.cpp). INT 20h, 27h and INT 21h 00h/31h/4Ch only record
  // program_end: what DOS does next (memory, vectors) is end_program()'s,
  // called by whoever runs the program once it has stopped it.
  void int21(Regs& r);
  void int20(Regs& r);
  void int27(Regs& r);

  // --- Memory arena (memory.cpp), MS-DOS's memory control blocks: a chain
  // of 'M' blocks ended by a 'Z' block, each a paragraph of header
  // (signature, owner prefix, size in paragraphs, name) before its data.
  // Allocation is first fit; free neighbours are merged when a walk meets
  // them, as DOS does. Until init_memory() there is no arena and every
  // request answers kArenaTrashed.

  // Lays out one free block from `first` (its control block) up to `end`.
  void init_memory(uint16_t first = kArenaStart, uint16_t end = kArenaEnd);
  // Each returns 0 or a DOS error code. allocate: `*segment` = the new
  // block's data segment; on kInsufficientMemory `*largest` = the largest
  // block that could be had. free: the segment must be one the arena gave
  // out (kInvalidBlock otherwise). resize: grows into the free blocks that
  // follow or shrinks, leaving a free block behind; on failure the block is
  // unchanged and `*largest` is the most it could grow to.
  uint16_t allocate(uint16_t paragraphs, uint16_t owner, uint16_t* segment, uint16_t* largest);
  uint16_t free(uint16_t segment);
  uint16_t resize(uint16_t segment, uint16_t paragraphs, uint16_t* largest);
  // Frees every block `owner` holds.
  void free_owned(uint16_t owner);
  uint16_t largest_free();
  // The arena from its first block (empty with no arena or a broken chain).
  std::vector<MemoryBlock> memory_blocks() const;

  // --- Processes (process.cpp).

  // Loads an MZ or COM file as EXEC does: an environment block (the
  // variables in `environment`, then the program's DOS path), the program's
  // block (COM: the largest free block; MZ: what the header asks, within the
  // largest free block), the prefix with `tail` at 80h (cut at 126
  // characters, with a note in the report when it was), the image and its relocations. Makes the program the
  // running one (current_psp, DTA at PSP:80h). The file's first two bytes,
  // not its name, tell MZ from COM. Errors: kInsufficientMemory, kBadFormat
  // (an MZ header that does not fit its file); nothing stays allocated then.
  LoadedProgram load_program(const std::vector<uint8_t>& file, const std::string& dos_path,
                             const std::string& tail);
  // What DOS does when the running program ends as program_end says: an
  // ending program loses every block it owns; a resident one keeps its
  // prefix block cut to the paragraphs it asked for (at least 6, the prefix
  // DOS needs) and its other blocks. The vectors 22h-24h come back from the
  // prefix, the parent becomes the running program, program_end is cleared.
  // Returns the bytes kept resident. Without program_end, does nothing.
  uint32_t end_program();

  std::vector<std::string> environment{"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\"};
  uint16_t last_exit = 0;                  // INT 21h 4Dh: AH = how, AL = code
  std::optional<ProgramEnd> program_end;   // set by INT 21h 4Ch / 31h
  uint16_t current_psp = 0;                // the running program's prefix

  // --- Character input (console.cpp): INT 21h 01h, 07h, 08h, 0Ah and 0Ch
  // with one of those in AL wait for keystrokes. DOS raises INT 28h while it
  // waits; here the keys arrive one at a time, after one idle interrupt
  // each, so whoever has a CPU raises INT 28h before every step.

  // True when INT 21h with these registers waits for keystrokes.
  static bool waits_for_key(const Regs& r);
  // Takes one keystroke for the waiting function in `r` (RunAborted when
  // there is none left to come). True when the function is complete, with
  // its results in `r` and memory; false when it waits for another key.
  bool console_input_step(Regs& r);
  ConsoleInput console;

  // --- Handles (handles.cpp): writes `count` bytes from `at` to `handle`;
  // `*written` the bytes written.
  uint16_t write(uint16_t handle, uint32_t at, uint16_t count, uint16_t* written);
  HandleTable handles;

  Drives drives;
  DiskTransferArea dta;

 private:
  void make_running(uint16_t psp);         // current_psp, its DTA, no read in progress
  Machine& machine_;
  uint16_t arena_first_ = 0;               // 0: no arena
  uint16_t arena_end_ = 0;
};

}  // namespace emu
