// The DOS kernel: its state and its operations, apart from the register
// handlers that decode INT 21h requests into them (dos/int21.h).
//
// Its parts, each in its own file under dos/:
//   processes     load and end programs, the running program's prefix,
//                 how the last one ended (process.cpp, psp.h);
//   memory arena  MS-DOS's memory control blocks (memory.cpp);
//   handles       what each handle stands for (handles.h);
//   drives        letters, current directories, host folders (drives.h);
//   DTA           the disk transfer address (dta.cpp);
//   files         open, create, read, write, seek, close, delete
//                 (files.cpp);
//   directories   the current drive and directories, make and remove,
//                 attributes (dirs.cpp);
//   searches      find first and next, both kinds (find.cpp, lfn.cpp);
//   console input the state of a character read in progress (console.cpp).
// Operations return 0 or a DOS error code (dos/errors.h) and leave the
// registers to the handlers, which set AX and the carry from what they
// return. The one exception is console_input_step(): one step of a waiting
// INT 21h call, which a CPU runner drives itself.
#pragma once

#include <cstdint>
#include <map>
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

  // --- Files (files.cpp). Paths are DOS paths as a program passes them
  // ("C:\DIR\F.TXT", "F.TXT"); a drive with no folder behind it, like a
  // missing directory on the way, an empty path and a bare "C:", gives
  // kPathNotFound. open: `mode` is AL
  // of 3Dh (access in bits 0-2: 0 read, 1 write, 2 both; kInvalidAccess
  // otherwise); a directory or, for writing, a read-only file give
  // kAccessDenied. create truncates (kFileExists instead with `only_new`,
  // the race-free create of 5Bh), a read-only or directory name gives
  // kAccessDenied; `attributes` are kept as 4301h keeps them. read and
  // write move the position by what they did; a write of 0 bytes cuts or
  // extends the file there, as DOS does; a full disk writes nothing and
  // reports 0 bytes, no error. seek: `origin` 0 start, 1 position, 2 end.
  uint16_t open_file(const std::string& path, uint8_t mode, uint16_t* handle);
  uint16_t create_file(const std::string& path, uint8_t attributes, bool only_new, uint16_t* handle);
  uint16_t close_file(uint16_t handle);
  uint16_t read_file(uint16_t handle, uint32_t at, uint16_t count, uint16_t* done);
  uint16_t write_file(uint16_t handle, uint32_t at, uint16_t count, uint16_t* done);
  uint16_t seek_file(uint16_t handle, uint8_t origin, int32_t offset, uint32_t* position);
  uint16_t delete_file(const std::string& path);
  // `path` split at its drive and taken to the host (Drives::locate).
  uint16_t locate(const std::string& path, int* drive, Located* at);

  // --- Directories (dirs.cpp). select_drive: false when the drive does
  // not exist or refuses (the current one stays). current_directory: the
  // path from the root without the drive and the leading "" ("" at the
  // root), as 47h gives it; kInvalidDrive for a drive with no folder.
  // get_attributes of a root gives 10h, as DOSBox gives it.
  bool select_drive(int drive);
  uint16_t change_directory(const std::string& path);
  uint16_t make_directory(const std::string& path);
  uint16_t remove_directory(const std::string& path);
  uint16_t current_directory(int drive, std::string* out);
  uint16_t get_attributes(const std::string& path, uint8_t* bits);
  uint16_t set_attributes(const std::string& path, uint8_t bits);

  // --- Searches (find.cpp). A search lists one directory in the drive's
  // order; an entry shows when its name matches the pattern (8.3 rules, or
  // the long-name rules with long_names) and the mask lets it through:
  // hidden, system and directory entries only with their bit in `mask`,
  // the volume label (first, at a root) only with 08h, and with a mask of
  // 08h alone nothing else; every entry must also carry the `required`
  // bits (the long-name search's CH). kFileNotFound when nothing matches,
  // kPathNotFound when the directory is not there, kNoMoreFiles at the end.
  struct Search {
    int drive = 0;
    std::string directory;               // resolved DOS path
    std::string pattern;
    uint8_t mask = 0, required = 0;
    bool long_names = false;
    uint32_t next = 0;                   // the next candidate's index
  };
  struct Found {
    uint8_t attributes = 0;
    uint32_t size = 0;                   // 4 GB or more shows as FFFFFFFFh
    uint16_t time = 0, date = 0;         // DOS packed, from the host time (UTC)
    std::string name, short_name;
  };
  uint16_t find_first(const std::string& path, uint8_t mask, uint8_t required, bool long_names, Search* s,
                      Found* f);
  uint16_t find_next(Search* s, Found* f);
  // Long-name searches live here between 714Eh and 71A1h (lfn.cpp).
  std::vector<std::optional<Search>> long_searches;
  // The directories 4Eh searched, by the number a DTA keeps (find.cpp): a
  // ring of kSearchedDirectories, the oldest number given out again when
  // it is full, and the number of each directory in it.
  static constexpr size_t kSearchedDirectories = 4096;
  std::vector<std::pair<int, std::string>> searched_directories;
  std::map<std::pair<int, std::string>, uint16_t> searched_numbers;
  uint16_t next_searched = 0;

 private:
  void make_running(uint16_t psp);         // current_psp, its DTA, no read in progress
  Machine& machine_;
  uint16_t arena_first_ = 0;               // 0: no arena
  uint16_t arena_end_ = 0;
};

}  // namespace emu
