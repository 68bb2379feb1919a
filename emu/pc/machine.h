// The emulated PC without a CPU: memory, BIOS data, text screen, keyboard,
// a small DOS kernel and a mouse driver, all served at register level.
//
// Whoever runs code on it (the host backend of the platform layer, or the CPU
// runner) hands software interrupts to Machine::interrupt(); the machine only
// records state, and emu/pc/report.h turns that state into text or JSON.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "emu/pc/clock.h"

namespace emu {

// Register record of a real-mode interrupt, the same layout as the seam's.
struct Regs {
  uint32_t eax, ebx, ecx, edx, esi, edi, ebp;
  uint16_t ds, es, flags;

  uint16_t ax() const { return static_cast<uint16_t>(eax); }
  uint16_t bx() const { return static_cast<uint16_t>(ebx); }
  uint16_t cx() const { return static_cast<uint16_t>(ecx); }
  uint16_t dx() const { return static_cast<uint16_t>(edx); }
  uint16_t si() const { return static_cast<uint16_t>(esi); }
  uint16_t di() const { return static_cast<uint16_t>(edi); }
  uint8_t al() const { return static_cast<uint8_t>(eax); }
  uint8_t ah() const { return static_cast<uint8_t>(eax >> 8); }
  uint8_t bl() const { return static_cast<uint8_t>(ebx); }
  uint8_t bh() const { return static_cast<uint8_t>(ebx >> 8); }
  uint8_t cl() const { return static_cast<uint8_t>(ecx); }
  uint8_t ch() const { return static_cast<uint8_t>(ecx >> 8); }
  uint8_t dl() const { return static_cast<uint8_t>(edx); }
  uint8_t dh() const { return static_cast<uint8_t>(edx >> 8); }

  static void set16(uint32_t& r, uint16_t v) { r = (r & 0xFFFF0000u) | v; }
  static void set_lo(uint32_t& r, uint8_t v) { r = (r & 0xFFFFFF00u) | v; }
  static void set_hi(uint32_t& r, uint8_t v) { r = (r & 0xFFFF00FFu) | (uint32_t(v) << 8); }
  void set_ax(uint16_t v) { set16(eax, v); }
  void set_bx(uint16_t v) { set16(ebx, v); }
  void set_cx(uint16_t v) { set16(ecx, v); }
  void set_dx(uint16_t v) { set16(edx, v); }
  void set_si(uint16_t v) { set16(esi, v); }
  void set_di(uint16_t v) { set16(edi, v); }
  void set_al(uint8_t v) { set_lo(eax, v); }
  void set_ah(uint8_t v) { set_hi(eax, v); }
  void set_bl(uint8_t v) { set_lo(ebx, v); }
  void set_bh(uint8_t v) { set_hi(ebx, v); }
  void set_cl(uint8_t v) { set_lo(ecx, v); }
  void set_ch(uint8_t v) { set_hi(ecx, v); }
  void set_dl(uint8_t v) { set_lo(edx, v); }
  void set_dh(uint8_t v) { set_hi(edx, v); }

  static constexpr uint16_t kCarry = 0x0001;
  static constexpr uint16_t kZero = 0x0040;
  // Carry out of a DOS call: set on error, cleared on success.
  void set_carry(bool error) { flags = error ? (flags | kCarry) : (flags & ~kCarry); }
  void set_zero(bool zero) { flags = zero ? (flags | kZero) : (flags & ~kZero); }
};

// The run cannot go on (a blocking read with nothing left to read, a CPU
// fault, a runaway program). The message says why, for the report.
class RunAborted : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Memory map of the machine.
constexpr uint32_t kMemorySize = 0x110000;      // 1 MB + 64 KB
constexpr uint32_t kBiosData = 0x400;           // BIOS data area
constexpr uint32_t kTextVideo = 0xB8000;        // mode 3 text page 0
constexpr uint16_t kRomSegment = 0xF000;        // our ROM: interrupt stubs
constexpr uint16_t kRomStubOffset = 0x1000;     // stub of vector v at F000:1000+4v
constexpr uint16_t kRomIretOffset = 0x0FF0;     // a lone IRET (empty vectors)
constexpr uint8_t kServiceVector = 0xFE;        // ROM stubs are INT FEh, v, IRET
constexpr int kColumns = 80;
constexpr int kRows = 25;

// Conventional memory as DOS lays it out for programs run by the CPU runner.
// Below the arena: the vectors, the BIOS data, the prompt's stack and prefix,
// and the prefix and transfer buffer of host builds (platform/host), which
// therefore never collide with a memory control block.
constexpr uint16_t kArenaStart = 0x1000;        // first memory control block
constexpr uint16_t kArenaEnd = 0xA000;          // 640 KB
constexpr uint16_t kShellPsp = 0x0F00;          // the prompt's own prefix
constexpr uint16_t kPromptStackSegment = 0x0060;
constexpr uint16_t kPromptStackTop = 0x0800;    // 0060:0800, 1.5 KB

// DOS error codes, as INT 21h returns them in AX with CF set.
namespace dos_error {
constexpr uint16_t kInvalidFunction = 1;
constexpr uint16_t kFileNotFound = 2;
constexpr uint16_t kInvalidHandle = 6;
constexpr uint16_t kArenaTrashed = 7;           // memory control blocks destroyed
constexpr uint16_t kInsufficientMemory = 8;
constexpr uint16_t kInvalidBlock = 9;           // not the segment of a block
constexpr uint16_t kBadFormat = 11;
}  // namespace dos_error

// BIOS data area offsets (from 0:400h).
namespace bda {
constexpr uint32_t kEquipment = 0x10;
constexpr uint32_t kMemoryKb = 0x13;
constexpr uint32_t kShiftFlags = 0x17;
constexpr uint32_t kVideoMode = 0x49;
constexpr uint32_t kColumns = 0x4A;
constexpr uint32_t kPageSize = 0x4C;
constexpr uint32_t kPageStart = 0x4E;
constexpr uint32_t kCursorPos = 0x50;   // 8 pages of (column, row)
constexpr uint32_t kCursorShape = 0x60; // end line, start line
constexpr uint32_t kActivePage = 0x62;
constexpr uint32_t kCrtcPort = 0x63;
constexpr uint32_t kTimerTicks = 0x6C;
constexpr uint32_t kRowsMinus1 = 0x84;
constexpr uint32_t kCharHeight = 0x85;
}  // namespace bda

class Memory {
 public:
  Memory() : bytes_(kMemorySize, 0) {}
  uint8_t read8(uint32_t a) const { return a < kMemorySize ? bytes_[a] : 0xFF; }
  uint16_t read16(uint32_t a) const { return uint16_t(read8(a) | (read8(a + 1) << 8)); }
  uint32_t read32(uint32_t a) const { return read16(a) | (uint32_t(read16(a + 2)) << 16); }
  void write8(uint32_t a, uint8_t v) {
    if (a < kMemorySize) bytes_[a] = v;
  }
  void write16(uint32_t a, uint16_t v) {
    write8(a, uint8_t(v));
    write8(a + 1, uint8_t(v >> 8));
  }
  void write32(uint32_t a, uint32_t v) {
    write16(a, uint16_t(v));
    write16(a + 2, uint16_t(v >> 16));
  }
  void read(uint32_t a, void* dst, size_t n) const;
  void write(uint32_t a, const void* src, size_t n);
  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }

 private:
  std::vector<uint8_t> bytes_;
};

inline uint32_t linear(uint16_t segment, uint16_t offset) { return (uint32_t(segment) << 4) + offset; }

// One request to the mouse driver: registers in and out, and the step of the
// run (the program of a sequence) that made it.
struct MouseCall {
  uint16_t ax, bx, cx, dx;
  uint16_t out_ax, out_bx, out_cx, out_dx;
  int step;
};

// Mouse driver model: behaves as real drivers do in text mode.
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
  bool visible() const { return visibility >= 0; }
};

struct MachineOptions {
  bool mouse_driver = true;
};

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

class Machine {
 public:
  explicit Machine(MachineOptions options = {});

  // Serves software interrupt `vector` in C++ with the registers given.
  // INT 20h, 27h and INT 21h 00h/31h/4Ch only record program_end: what DOS
  // does next (memory, vectors) is end_program()'s, called by whoever runs the
  // program once it has stopped it.
  void interrupt(uint8_t vector, Regs& r);

  // True when the vector still points at this machine's own ROM stub.
  bool vector_is_ours(uint8_t vector) const;
  uint32_t vector(uint8_t v) const { return memory.read32(v * 4u); }
  void set_vector(uint8_t v, uint16_t segment, uint16_t offset);

  // Keyboard input: a scripted queue of keystrokes (scan code << 8 | char).
  void push_key(uint16_t key) { keys.push_back(key); }
  void push_text(const std::string& text);

  // Screen access for the report and for tests.
  uint16_t cell(int column, int row) const;  // from 1
  int cursor_column() const;                 // from 1
  int cursor_row() const;
  std::string screen_line(int row) const;    // raw CP437 bytes, 80 of them

  // Mouse: scripted movement and buttons (button 0 left, 1 right, 2 middle).
  void mouse_move(int x, int y);
  void mouse_press(int button);
  void mouse_release(int button);

  // --- DOS memory arena (dos_memory.cpp), MS-DOS's memory control blocks:
  // a chain of 'M' blocks ended by a 'Z' block, each a paragraph of header
  // (signature, owner prefix, size in paragraphs, name) before its data.
  // Allocation is first fit; free neighbours are merged when a walk meets
  // them, as DOS does. Until init_dos_memory() there is no arena and every
  // request answers kArenaTrashed.

  // Lays out one free block from `first` (its control block) up to `end`.
  void init_dos_memory(uint16_t first = kArenaStart, uint16_t end = kArenaEnd);
  // Each returns 0 or a DOS error code. allocate: `*segment` = the new
  // block's data segment; on kInsufficientMemory `*largest` = the largest
  // block that could be had. free: the segment must be one the arena gave
  // out (kInvalidBlock otherwise). resize: grows into the free blocks that
  // follow or shrinks, leaving a free block behind; on failure the block is
  // unchanged and `*largest` is the most it could grow to.
  uint16_t dos_allocate(uint16_t paragraphs, uint16_t owner, uint16_t* segment, uint16_t* largest);
  uint16_t dos_free(uint16_t segment);
  uint16_t dos_resize(uint16_t segment, uint16_t paragraphs, uint16_t* largest);
  // Frees every block `owner` holds.
  void dos_free_owned(uint16_t owner);
  uint16_t dos_largest_free();
  // The arena from its first block (empty with no arena or a broken chain).
  std::vector<MemoryBlock> dos_memory_blocks() const;

  // --- Processes (dos_process.cpp).

  // Loads an MZ or COM file as EXEC does: an environment block (the
  // variables in `environment`, then the program's DOS path), the program's
  // block (COM: the largest free block; MZ: what the header asks, within the
  // largest free block), the prefix with `tail` at 80h (cut at 126
  // characters), the image and its relocations. Makes the program the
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

  // --- Character input (dos_console.cpp): INT 21h 01h, 07h, 08h, 0Ah and
  // 0Ch with one of those in AL wait for keystrokes. DOS raises INT 28h while
  // it waits; here the scripted keys arrive one at a time, after one idle
  // interrupt each, so whoever has a CPU raises INT 28h before every step.

  // True when INT 21h with these registers waits for keystrokes.
  static bool waits_for_key(const Regs& r);
  // Takes one keystroke for the waiting function in `r` (RunAborted when the
  // script has none left). True when the function is complete, with its
  // results in `r` and memory; false when it waits for another keystroke.
  bool console_input_step(Regs& r);

  Memory memory;
  Clock clock{memory};
  MouseState mouse;
  std::deque<uint16_t> keys;
  std::optional<ProgramEnd> program_end;   // set by INT 21h 4Ch / 31h
  std::vector<std::string> notes;          // unimplemented services, oddities
  int step = 0;                            // stamped on every logged request
  uint16_t current_psp = 0;                // the running program's prefix
  uint16_t dta_segment = 0, dta_offset = 0x80;

  // Video state helpers shared by the services.
  void put_cell(int column0, int row0, uint8_t ch, uint8_t attr);  // from 0
  void scroll_up(int lines, uint8_t attr, int top, int left, int bottom, int right);
  void scroll_down(int lines, uint8_t attr, int top, int left, int bottom, int right);
  void set_cursor(int column0, int row0);                            // from 0
  void teletype(uint8_t ch);

 private:
  void int10_video(Regs& r);
  void int16_keyboard(Regs& r);
  void int21_dos(Regs& r);
  void int21_allocate(Regs& r);
  void int21_free(Regs& r);
  void int21_resize(Regs& r);
  void int21_direct_console(Regs& r);
  void int21_write_handle(Regs& r);
  uint16_t arena_first_ = 0;               // 0: no arena
  uint16_t arena_end_ = 0;
  int line_length_ = -1;                   // INT 21h 0Ah: characters so far, -1 idle
  uint8_t held_scan_ = 0;                  // 01h/07h/08h: second half of an extended key
  void int33_mouse(Regs& r);
  void mouse_service(Regs& r);
  void mouse_erase();
  void mouse_draw();
  void unimplemented(uint8_t vector, const Regs& r);
};

}  // namespace emu
