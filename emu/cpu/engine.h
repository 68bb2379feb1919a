// Inside the CPU runner: the unicorn engine, the ROM layout, the protected-
// mode structures and the state of the DPMI host. Where the parts live:
//   engine.cpp        the engine, its hooks, registers, a run until it stops
//   instructions.cpp  counting by blocks: the budget, the clock, timer ticks
//   real_mode.cpp     interrupts in real mode, the BIOS's own INT 08h
//   runner.cpp        program runs and the prompt's idle waits
//   dpmi/             the DPMI host: descriptors, the mode switch and the
//                     trips to real mode, protected-mode interrupts, a
//                     program's own IDT, and INT 31h by area (int31.h)
//
// The ROM's entry table, its requests (OP_*) and its selectors (SEL_*) are
// named in rom.asm and again here; the build checks that both agree
// (rom_layout.cmake writes rom.asm's names into a header, engine.cpp
// compares them with these).
#pragma once

#include <unicorn/unicorn.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "emu/cpu/dpmi/record.h"
#include "emu/cpu/faults.h"
#include "emu/cpu/ports.h"
#include "emu/cpu/runner.h"
#include "emu/pc/text.h"

namespace emu::cpu {

extern const uint8_t kRomImage[];
extern const size_t kRomImageSize;

// rom.asm is assembled for F000:2000h; its entry table comes first, in this order.
constexpr uint16_t kRomOrigin = 0x2000;
enum RomEntry {
  kPromptIdle, kStop, kDosWait, kDosWaitLoop, kDosWaitDone,
  kDpmiEntry, kRmRetf, kRmToPm, kRing0Entry, kResumeClient,
  kToRing0, kPm0ToReal, kRmReturn, kJumpFar, kFarSlot,
  kIret32, kIret16, kRetf32, kGdtr, kPmStubs,
  kExcStubs, kExcReturn, kExcEnter, kStackSlot,
  kVcpiEntry, kVcpiToClient, kVcpiToV86, kVcpiGdtr, kVcpiIdtr,
  kRomEntries
};

// "INT 0FDh; db op" in the ROM: the runner's own requests (rom.asm OP_*).
constexpr uint8_t kHostVector = 0xFD;
enum Op : uint8_t {
  kOpStop, kOpConsoleStep, kOpDpmiEnter, kOpRing0, kOpInReal, kOpRealDone,
  kOpPmStub, kOpExcDefault, kOpExcReturn, kOpVcpi
};

// The host's GDT (rom.asm has the same numbers) and where its structures live.
constexpr uint16_t kSelHostCode0 = 0x08;   // 16-bit code, base F0000h, ring 0
constexpr uint16_t kSelHostData0 = 0x10;   // 16-bit data, 64 KB, ring 0 stack
constexpr uint16_t kSelHostCode3 = 0x1B;   // 16-bit code, base F0000h, ring 3
constexpr uint16_t kSelTss = 0x20;
constexpr uint16_t kSelLdt = 0x28;
constexpr uint16_t kSelGate3 = 0x33;       // call gate to ring0_entry
constexpr uint16_t kSelExcStack3 = 0x3B;   // the locked stack of exception handlers
constexpr int kGdtEntries = 8;
constexpr uint32_t kGdtBase = 0x100000;
constexpr uint32_t kTssBase = 0x100100;
constexpr uint32_t kLdtBase = 0x101000;
constexpr int kLdtEntries = 1024;
// Where the host's own tables and stacks end: no client descriptor may
// cover any byte of [kGdtBase, kHostTablesEnd).
constexpr uint32_t kHostTablesEnd = 0x107000;
constexpr int kLdtFirst = 16;              // client selectors from 0087h, as common hosts
constexpr uint32_t kRing0Base = 0x104000;
constexpr uint16_t kRing0Top = 0x1000;
constexpr uint32_t kExcStackBase = 0x106000;
constexpr uint32_t kExcStackTop = 0x1000;
constexpr uint16_t kHostParagraphs = 0x40;
constexpr uint32_t kRomLinear = 0xF0000;
// The V86 monitor (RunnerOptions::v86): its TSS's I/O permission bitmap,
// every port open, right after the host's tables.
constexpr uint32_t kIoBitmapBase = kHostTablesEnd;
constexpr uint32_t kIoBitmapBytes = 0x2000;
constexpr uint32_t kVirtual8086 = 0x20000;   // EFLAGS.VM

// A segment descriptor, decoded; the limit as stored (20 bits) with G.
struct Descriptor {
  uint32_t base = 0;
  uint32_t limit20 = 0;
  uint8_t access = 0;      // P, DPL, S, type
  uint8_t flags = 0;       // high nibble of byte 6: G (80h), D/B (40h), AVL (10h)
  bool present() const { return access & 0x80; }
  int dpl() const { return (access >> 5) & 3; }
  bool system() const { return !(access & 0x10); }
  bool code() const { return !system() && (access & 0x08); }
  bool conforming() const { return code() && (access & 0x04); }
  bool big() const { return flags & 0x40; }
  uint32_t limit() const { return flags & 0x80 ? (limit20 << 12) | 0xFFF : limit20; }
  // Byte limits above 1 MB become page-granular (the low 12 bits are dropped).
  void set_limit(uint32_t bytes);
  static Descriptor decode(uint64_t raw);
  uint64_t encode() const;
};

struct FarPtr {
  uint16_t sel = 0;
  uint32_t off = 0;
};

// A client's registers, all of them.
struct CpuState {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0, ebp = 0, esp = 0, eip = 0, eflags = 0;
  uint16_t cs = 0, ds = 0, es = 0, fs = 0, gs = 0, ss = 0;
};

// The registers a trip to real mode carries, listed once for every record
// that has them (CpuState, RealModeRecord, emu::Regs): f(unicorn's id of the
// register, its field in each record given), e.g. to copy one record into
// another or a record into the CPU.
template <typename F, typename... Records>
void each_general(F&& f, Records&... r) {
  f(UC_X86_REG_EAX, r.eax...);
  f(UC_X86_REG_EBX, r.ebx...);
  f(UC_X86_REG_ECX, r.ecx...);
  f(UC_X86_REG_EDX, r.edx...);
  f(UC_X86_REG_ESI, r.esi...);
  f(UC_X86_REG_EDI, r.edi...);
  f(UC_X86_REG_EBP, r.ebp...);
}
// DS, ES, FS, GS (records with all four: CpuState, RealModeRecord).
template <typename F, typename... Records>
void each_segment(F&& f, Records&... r) {
  f(UC_X86_REG_DS, r.ds...);
  f(UC_X86_REG_ES, r.es...);
  f(UC_X86_REG_FS, r.fs...);
  f(UC_X86_REG_GS, r.gs...);
}
// The general registers of `from` into `to`.
template <typename To, typename From>
void copy_general(To& to, const From& from) {
  each_general([](int, auto& a, const auto& b) { a = b; }, to, from);
}
// A real-mode service's registers (emu::Regs) from a record and back: the
// general registers, DS, ES and the flags.
Regs regs_of(const RealModeRecord& rm);
void take_regs(RealModeRecord& rm, const Regs& r);

// Status flags `flags` under `mask` over `old`.
constexpr uint32_t merge_flags(uint32_t old, uint32_t flags, uint32_t mask) {
  return (old & ~mask) | (flags & mask);
}

// A trip to real mode made for protected mode.
struct RealCall {
  enum Kind { kReflect, kSimulate, kTerminate } kind = kReflect;
  enum Entry { kInt, kFarCall, kIretCall } entry = kInt;
  uint8_t vector = 0;
  CpuState client;           // the client as it resumes
  RealModeRecord rm;         // in, then out
  uint32_t record = 0;       // kSimulate: the record's linear address
  uint32_t flags_at = 0;     // kReflect from a stub: the client's stacked flags (0: EFLAGS)
  uint16_t copy_words = 0;   // kSimulate: words from the client's stack
  uint32_t copy_from = 0;
};

// The DPMI host's state for its one client.
struct Dpmi {
  bool active = false;
  bool big = true;                          // a 32-bit client
  uint16_t psp = 0, host_segment = 0, env_segment = 0;
  std::vector<bool> used = std::vector<bool>(kLdtEntries, false);
  std::map<uint16_t, uint16_t> segment_selectors;   // 0002h
  struct DosBlock {
    uint16_t segment, selector, count;
  };
  std::vector<DosBlock> dos_blocks;                 // 0100h
  std::array<FarPtr, 256> pm_vectors{};             // sel 0: the host's default
  std::array<FarPtr, 32> exception_handlers{};
  std::vector<RealCall> calls;                      // trips to real mode under way
  enum class AtRing0 { kResume, kGoReal } at_ring0 = AtRing0::kResume;
  CpuState resume;                                  // kResume: whom to resume
  bool in_exception_handler = false;
};

// The V86 monitor under DOS (RunnerOptions::v86) and its VCPI server
// (v86.cpp): what ring 0 is reached for, the V86 registers to enter, the
// VCPI client's switch values.
struct V86Monitor {
  enum class AtRing0 { kNone, kEnterV86, kToClient } at_ring0 = AtRing0::kNone;
  CpuState target;                          // kEnterV86: the V86 registers
  uint32_t client_cr3 = 0;                  // kToClient (the rest waits in the ROM's slots)
};

// Instructions per translated block, asked of unicorn once per block
// (uc_ctl_request_cache) and kept in a direct-mapped table keyed by the
// block's linear address, its size in bytes and its first eight bytes, so
// code written over since (a program loaded where another ran) is asked
// again (the same bytes at the same place and size, decoded in another CPU
// mode, would share a count). Never 0: a block whose count cannot be had
// counts as one, so every loop still reaches the budget.
class BlockCounts {
 public:
  uint32_t count(uc_engine* uc, uint64_t address, uint32_t size, const Memory& memory);
  void clear();

 private:
  struct Slot {
    uint64_t address = ~uint64_t(0), head = 0;
    uint32_t size = 0, icount = 0;
  };
  static constexpr size_t kSlots = 4096;
  std::vector<Slot> slots_ = std::vector<Slot>(kSlots);
};

// The timer interrupt (IRQ 0) as the interrupt controller holds it: one
// request at most waits (ticks that pass while it waits are counted by the
// clock but raise no second interrupt), and none is delivered while the
// handler of the last one still runs, that is until the CPU is back where
// the delivery interrupted it (same linear CS:IP, SS:SP as before). A
// handler that never comes back there (it ended the program, or moved the
// stack for good) gets no further tick in that run.
struct TimerLine {
  bool due = false;
  bool deliver = false;        // emulation stopped to deliver it
  bool in_service = false;
  uint32_t return_at = 0;
  uint16_t return_ss = 0, return_sp = 0;
};

struct Runner::Engine {
  Engine(Machine& machine, RunnerOptions options);
  ~Engine();

  Machine& m;
  RunnerOptions options;
  uc_engine* uc = nullptr;
  uc_context* context = nullptr;            // scratch for forget_exception()
  std::array<uint16_t, kRomEntries> rom{};

  // Instructions, counted by translated blocks on every run (the budget and
  // the clock go by this count, so a program sees the same clock with and
  // without --count) and one by one with RunnerOptions::count.
  uint64_t executed = 0;                    // by blocks
  uint64_t spent = 0, limit = 0;            // the budget: instructions and charges; its end
  uint64_t blocks_to_clock_check = 0;       // blocks until the next look at the host's clock
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  int faults_in_a_row = 0;                  // exceptions since an instruction last began
  uint64_t counted = 0;                     // one by one
  uint32_t block_at = 0, block_end = 0;     // linear span of the block begun last
  uint32_t last_insn = 0;                   // with count: the instruction begun last
  BlockCounts block_counts;
  TimerLine timer;
  Ports ports;
  bool restart = false;                     // emulation stopped after a handled #UD
  bool wrap_ip = false;                     // emulation stopped to wrap a real-mode IP
  bool at_prompt = false;                   // an idle wait runs, not a program
  enum class Stop { kNone, kEnded, kStopped, kAborted } stop = Stop::kNone;
  std::string abort_reason;
  Dpmi dpmi;
  V86Monitor v86;

  // --- engine and registers (engine.cpp)
  void open();
  void close();
  static constexpr int kProgramsPerEngine = 32;
  int programs_run = 0;
  void renew_after_programs();              // a fresh engine every kProgramsPerEngine programs
  uint32_t get(int reg);
  void put(int reg, uint32_t value);
  // EAX..EBP of the CPU into any record with those names, and back.
  template <typename Record>
  void read_general(Record& r) {
    each_general([&](int reg, uint32_t& v) { v = get(reg); }, r);
  }
  template <typename Record>
  void write_general(const Record& r) {
    each_general([&](int reg, const uint32_t& v) { put(reg, v); }, r);
  }
  uint32_t rom_linear(RomEntry e) const { return kRomLinear + rom[e]; }
  bool protected_mode();
  void forget_exception();                  // what unicorn's hook path leaves out
  void forget_written_code();               // translations of what C++ wrote
  void abort(const std::string& why);
  std::string where();                      // CS:IP or CS:EIP of the CPU now
  std::string code_address(uint16_t cs, uint32_t eip);  // the same for any CS:EIP
  uint32_t code_linear();                   // CS base + EIP
  bool software_interrupt(uint32_t intno);  // INT n, INT3 or INTO, not a fault
  RunResult execute();                     // until a stop; the CPU is set up
  uc_err run_to_segment_end(uint64_t start);
  void set_real_mode_start(uint16_t cs, uint16_t ip, uint16_t ss, uint16_t sp, uint16_t ds, uint16_t es);
  uint64_t instructions() const { return options.count ? counted : executed; }

  // --- counting by blocks, the clock and its interrupt (instructions.cpp)
  void on_block(uint64_t address, uint32_t size);
  // Spends `n` of the budget (the run's and the session's) and looks at
  // the wall clock now and then; false, with the run aborted, when a limit
  // is reached (`at` names the place).
  bool spend(uint64_t n, bool in_block);
  bool wall_clock_over();
  uint32_t block_ip();                      // EIP of the block begun last
  std::string where_block();                // where() for it
  bool timer_hooked() const;                // a program is on INT 08h or INT 1Ch
  bool tick_deliverable();                  // the CPU may take the tick now
  void deliver_tick();                      // the CPU enters INT 08h

  // --- interrupts in real mode (real_mode.cpp)
  void on_interrupt(uint32_t intno);
  void deliver(uint8_t vector, bool software);  // to the mode the CPU is in
  bool charge_interrupt(bool software);     // the budget's charge; false: aborted
  bool debug_vector_is_default();           // nobody on INT 1
  bool on_invalid_instruction();
  void real_interrupt(uint8_t vector, bool software);
  void real_host_op(uint8_t op);
  void serve_real(uint8_t vector, bool framed);
  bool serve_in_cpp(uint8_t vector, Regs& r);   // false: needs guest code
  void bios_timer();                        // the BIOS's INT 08h: INT 1Ch
  void enter_real_vector(uint8_t vector, uint16_t return_ip);
  void push16(uint16_t value);
  Regs read_regs();
  void program_ended();
  void int2f(Regs& r);
  // Status flags into the FLAGS word of an interrupt frame at linear
  // `flags_word`, or into the CPU's EFLAGS when it is 0.
  void merge_status(uint32_t flags, uint32_t mask, uint32_t flags_word);
  uint32_t real_frame_flags();              // the FLAGS word of the real-mode frame at SS:SP
  uint32_t pm_frame_flags(uint32_t frame_at) const;  // 0 when frame_at is 0

  // --- DPMI host: mode switch and trips to real mode (dpmi/host.cpp)
  void dpmi_enter();
  bool refuse_switch(uint16_t host_data);
  CpuState client_after_switch(uint16_t ss, uint16_t sp, uint16_t ds);
  void dpmi_in_real();
  void load_real_stack(const RealCall& c);
  void enter_real_target(const RealCall& c);
  void dpmi_real_done();
  void dpmi_at_ring0();
  void dpmi_reset();                        // the program ended: forget the client
  void start_real_call(RealCall call);
  void pm_terminate();
  void enter_pm_handler(uint8_t vector, const FarPtr& handler);
  void resume_via_ring0(const CpuState& state);
  CpuState read_state();

  // --- interrupts in protected mode (dpmi/pm_interrupts.cpp, dpmi/raw_pm.cpp)
  void pm_interrupt(uint8_t vector, bool software);
  void pm_host_op(uint8_t op, uint32_t eip);
  void exception_frame_back(uint8_t op, uint32_t eip);
  void pm_exception(uint8_t vector);
  void serve_pm(uint8_t vector, uint32_t frame_at);
  void reflect(uint8_t vector, uint32_t frame_at);
  void drop_freed_selectors(int first, int count);
  void raw_pm_interrupt(uint8_t vector, bool software);
  void dpmi_function(uint32_t frame_at);    // INT 31h (dpmi/int31.cpp)

  // --- the V86 monitor and its VCPI server (v86.cpp, vcpi.cpp)
  bool in_v86();                            // EFLAGS.VM with the monitor on
  const char* real_place();                 // "V86 mode" or "real mode", for fault reports
  void enter_v86_stack(uint16_t ss, uint16_t sp);  // V86 mode with this stack, counted for nobody
  bool monitor_request(uint8_t vector, bool software);  // INT FDh from the monitor's ROM code
  void monitor_at_ring0();
  void leave_v86_for_ring0();
  void write_io_bitmap();
  void emm_interrupt();                     // INT 67h from V86 mode
  void vcpi_function(Regs& r, bool from_pm);
  void vcpi_interface(Regs& r);             // DE01h
  void vcpi_debug_registers(Regs& r, bool load);   // DE08h, DE09h
  void vcpi_to_protected_mode(uint32_t table);     // DE0Ch from V86 mode
  void vcpi_pm_call();                      // the protected-mode entry
  void vcpi_to_v86();                       // DE0Ch from protected mode

  // --- descriptors (dpmi/descriptor.cpp)
  uint32_t segment_base(uint16_t selector, bool* ok = nullptr, Descriptor* out = nullptr);
  bool lookup(uint16_t selector, Descriptor* d, uint32_t* where = nullptr);
  int alloc_descriptors(int count);         // first index, -1 when none
  void free_descriptors(int first, int count);
  // Data descriptors first..first+count-1 (marked used) over a DOS block of
  // `paragraphs` at `segment`: 64 KB apart, the first one's limit covering
  // the whole block.
  void lay_block_descriptors(int first, int count, uint16_t segment, uint16_t paragraphs);
  uint16_t selector_of(int index) const { return uint16_t((index << 3) | 7); }
  int index_of(uint16_t selector) const;    // -1 unless an allocated client selector
  void write_descriptor(int index, const Descriptor& d);
  Descriptor read_descriptor(int index);
  void write_gdt();
};

// 64-bit values in guest memory (descriptors, gates).
uint64_t read64(const Memory& m, uint32_t at);
void write64(Memory& m, uint32_t at, uint64_t v);

}  // namespace emu::cpu
