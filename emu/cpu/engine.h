// Inside the CPU runner: the unicorn engine, the ROM layout, the protected-
// mode structures and the state of the DPMI host. runner.cpp has the engine,
// real mode and program runs; dpmi.cpp the DPMI host and protected mode.
#pragma once

#include <unicorn/unicorn.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "emu/cpu/runner.h"
#include "emu/pc/text.h"

namespace emu::cpu {

// The name of a CPU exception, for reports.
inline const char* exception_name(uint8_t v) {
  switch (v) {
    case 0: return "divide error";
    case 1: return "debug";
    case 2: return "NMI";
    case 3: return "breakpoint";
    case 4: return "overflow";
    case 5: return "bound range";
    case 6: return "invalid opcode";
    case 7: return "no coprocessor";
    case 8: return "double fault";
    case 9: return "coprocessor segment";
    case 10: return "invalid TSS";
    case 11: return "segment not present";
    case 12: return "stack fault";
    case 13: return "general protection";
    case 14: return "page fault";
    case 16: return "coprocessor error";
    case 17: return "alignment check";
    default: return "exception";
  }
}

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
  kRomEntries
};

// "INT 0FDh; db op" in the ROM: the runner's own requests (rom.asm OP_*).
constexpr uint8_t kHostVector = 0xFD;
enum Op : uint8_t {
  kOpStop, kOpConsoleStep, kOpDpmiEnter, kOpRing0, kOpInReal, kOpRealDone,
  kOpPmStub, kOpExcDefault, kOpExcReturn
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
constexpr int kLdtFirst = 16;              // client selectors from 0087h, as common hosts
constexpr uint32_t kRing0Base = 0x104000;
constexpr uint16_t kRing0Top = 0x1000;
constexpr uint32_t kExcStackBase = 0x106000;
constexpr uint32_t kExcStackTop = 0x1000;
constexpr uint16_t kHostParagraphs = 0x40;
constexpr uint32_t kRomLinear = 0xF0000;

// EFLAGS bits.
constexpr uint32_t kCF = 0x0001, kTF = 0x0100, kIF = 0x0200, kIopl3 = 0x3000, kNT = 0x4000;
constexpr uint32_t kStatusFlags = 0x08D5;  // CF PF AF ZF SF OF: what services return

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

// The real-mode register record of INT 31h 0300h-0302h.
struct RealRegs {
  uint32_t edi = 0, esi = 0, ebp = 0, ebx = 0, edx = 0, ecx = 0, eax = 0;
  uint16_t flags = 0, es = 0, ds = 0, fs = 0, gs = 0, ip = 0, cs = 0, sp = 0, ss = 0;
};

// A trip to real mode made for protected mode.
struct RealCall {
  enum Kind { kReflect, kSimulate, kTerminate } kind = kReflect;
  enum Entry { kInt, kFarCall, kIretCall } entry = kInt;
  uint8_t vector = 0;
  CpuState client;           // the client as it resumes
  RealRegs rm;               // in, then out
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

struct Runner::Engine {
  Engine(Machine& machine, RunnerOptions options);
  ~Engine();

  Machine& m;
  RunnerOptions options;
  uc_engine* uc = nullptr;
  uc_context* context = nullptr;            // scratch for forget_exception()
  std::array<uint16_t, kRomEntries> rom{};

  uint64_t count = 0, limit = 0;            // instructions so far; the budget's end
  uint32_t last_insn = 0;                   // linear address of the last instruction begun
  bool restart = false;                     // emulation stopped after a handled #UD
  enum class Stop { kNone, kEnded, kStopped, kAborted } stop = Stop::kNone;
  std::string abort_reason;
  Dpmi dpmi;

  // --- engine and registers (runner.cpp)
  void open();
  void close();
  uint32_t get(int reg);
  void put(int reg, uint32_t value);
  // EAX..EBP of the CPU into any record with those names.
  template <typename Record>
  void read_general(Record& r) {
    r.eax = get(UC_X86_REG_EAX);
    r.ebx = get(UC_X86_REG_EBX);
    r.ecx = get(UC_X86_REG_ECX);
    r.edx = get(UC_X86_REG_EDX);
    r.esi = get(UC_X86_REG_ESI);
    r.edi = get(UC_X86_REG_EDI);
    r.ebp = get(UC_X86_REG_EBP);
  }
  // EAX..EBP of any such record into the CPU.
  template <typename Record>
  void write_general(const Record& r) {
    put(UC_X86_REG_EAX, r.eax);
    put(UC_X86_REG_EBX, r.ebx);
    put(UC_X86_REG_ECX, r.ecx);
    put(UC_X86_REG_EDX, r.edx);
    put(UC_X86_REG_ESI, r.esi);
    put(UC_X86_REG_EDI, r.edi);
    put(UC_X86_REG_EBP, r.ebp);
  }
  uint32_t rom_linear(RomEntry e) const { return kRomLinear + rom[e]; }
  bool protected_mode();
  void forget_exception();                  // what unicorn's hook path leaves out
  void abort(const std::string& why);
  std::string where();                      // CS:IP or CS:EIP of the CPU now
  bool software_interrupt(uint32_t intno);  // the last instruction was INT n
  RunResult execute();                     // until a stop; the CPU is set up
  void set_real_mode_start(uint16_t cs, uint16_t ip, uint16_t ss, uint16_t sp, uint16_t ds, uint16_t es);

  // --- interrupts in real mode (runner.cpp)
  void on_interrupt(uint32_t intno);
  bool on_invalid_instruction();
  void real_interrupt(uint8_t vector, bool software);
  void real_host_op(uint8_t op);
  void serve_real(uint8_t vector, bool framed);
  bool serve_in_cpp(uint8_t vector, Regs& r);   // false: needs guest code
  void enter_real_vector(uint8_t vector, uint16_t return_ip);
  void push16(uint16_t value);
  Regs read_regs();
  void program_ended();
  void int2f(Regs& r);

  // --- DPMI host and protected mode (dpmi.cpp)
  void pm_interrupt(uint8_t vector, bool software);
  void raw_pm_interrupt(uint8_t vector, bool software);
  void pm_host_op(uint8_t op, uint32_t eip);
  void dpmi_enter();
  void dpmi_in_real();
  void dpmi_real_done();
  void dpmi_at_ring0();
  void dpmi_reset();                        // the program ended: forget the client
  void serve_pm(uint8_t vector, uint32_t frame_at);
  void dpmi_function(uint32_t frame_at);
  void reflect(uint8_t vector, uint32_t frame_at);
  void start_real_call(RealCall call);
  void pm_terminate();
  void enter_pm_handler(uint8_t vector, const FarPtr& handler);
  void pm_exception(uint8_t vector);
  void resume_via_ring0(const CpuState& state);
  void drop_freed_selectors(int first, int count);
  CpuState read_state();
  void set_status(uint32_t flags, uint32_t frame_at, uint32_t mask = kStatusFlags);
  uint32_t segment_base(uint16_t selector, bool* ok = nullptr, Descriptor* out = nullptr);
  bool lookup(uint16_t selector, Descriptor* d, uint32_t* where = nullptr);
  // LDT bookkeeping
  int alloc_descriptors(int count);         // first index, -1 when none
  uint16_t selector_of(int index) const { return uint16_t((index << 3) | 7); }
  int index_of(uint16_t selector) const;    // -1 unless an allocated client selector
  void write_descriptor(int index, const Descriptor& d);
  Descriptor read_descriptor(int index);
  void write_gdt();
};

}  // namespace emu::cpu
