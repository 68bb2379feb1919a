// ZEFO.EXE's start-up paths that end before protected mode, on machines that
// neither pcemu nor DOSBox can be: an 8086 or a 286, a 386 in virtual-8086
// mode (an EMS manager without a DPMI host), a DPMI host that refuses or has
// only 16-bit clients, DOS short of memory.
//
// The stub runs here on a bare unicorn CPU in real mode with just the
// services it calls before it leaves real mode: INT 10h 03h/0Eh (its
// message), INT 21h 4Ah/48h/4Ch, INT 2Fh 1687h. What the CPU itself decides
// is simulated at the instruction: PUSHF sees FLAGS bits 12-15 as an 8086 or
// a 286 shows them, SMSW sees PE set as under a V86 monitor. Anything else
// the stub does (a protected-mode switch, another service) ends the run as
// unexpected.
#include <gtest/gtest.h>
#include <unicorn/unicorn.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

enum class Cpu { k8086, k286, k386 };
enum class Host { kNone, kRefuses, kSixteenBitOnly, kNeedsData };

struct Machine {
  Cpu cpu = Cpu::k386;
  bool v86 = false;
  Host host = Host::kNone;
  bool resize_fails = false;
  bool allocate_fails = false;
  int cursor_column = 0;  // from 0, where the message begins
};

struct Outcome {
  std::string text;            // what went through the teletype
  int exit_code = -1;          // -1: no INT 21h AH=4Ch
  std::vector<std::string> calls;  // services in order, "21/4A" style
  std::string unexpected;      // set when the stub left the script
};

constexpr uint16_t kPsp = 0x1000;
constexpr uint16_t kLoad = kPsp + 0x10;
constexpr uint32_t kHostEntry = 0xF0000;  // F000:0000, the fake host's switch entry
constexpr uint16_t kDataSegment = 0x8000;

std::vector<uint8_t> read_exe() {
  std::ifstream in(KUMEL_ZEFO_EXE, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint16_t word_at(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }

struct BareRun {
  Machine machine;
  Outcome out;
  uc_engine* uc = nullptr;
  uint64_t after_smsw = 0;

  uint32_t reg(int r) {
    uint32_t v = 0;
    uc_reg_read(uc, r, &v);
    return v;
  }
  void set(int r, uint32_t v) { uc_reg_write(uc, r, &v); }
  void set_carry(bool on) {
    uint32_t f = reg(UC_X86_REG_EFLAGS);
    set(UC_X86_REG_EFLAGS, on ? (f | 1) : (f & ~1u));
  }
  void stop(const std::string& why) {
    if (out.unexpected.empty()) out.unexpected = why;
    uc_emu_stop(uc);
  }

  void interrupt(uint32_t vector) {
    uint32_t ax = reg(UC_X86_REG_AX), ah = ax >> 8;
    char name[16];
    std::snprintf(name, sizeof name, "%02X/%02X", vector, vector == 0x2F ? ax : ah);
    if (!(vector == 0x10 && ah == 0x0E)) out.calls.push_back(name);
    if (vector == 0x10 && ah == 0x03) {
      set(UC_X86_REG_DX, uint32_t(machine.cursor_column));
      set(UC_X86_REG_CX, 0x0607);
    } else if (vector == 0x10 && ah == 0x0E) {
      char c = char(ax & 0xFF);
      out.text += c;
      if (c == '\r') machine.cursor_column = 0;
      else if (c != '\n') ++machine.cursor_column;
    } else if (vector == 0x21 && ah == 0x4A) {
      set_carry(machine.resize_fails);
      if (machine.resize_fails) set(UC_X86_REG_AX, 8);
    } else if (vector == 0x21 && ah == 0x48) {
      set_carry(machine.allocate_fails);
      set(UC_X86_REG_AX, machine.allocate_fails ? 8 : kDataSegment);
    } else if (vector == 0x21 && ah == 0x4C) {
      out.exit_code = int(ax & 0xFF);
      uc_emu_stop(uc);
    } else if (vector == 0x2F && ax == 0x1687) {
      if (machine.host == Host::kNone) return;
      set(UC_X86_REG_AX, 0);
      set(UC_X86_REG_BX, machine.host == Host::kSixteenBitOnly ? 0 : 1);
      set(UC_X86_REG_CX, 3);
      set(UC_X86_REG_DX, 0x005A);
      set(UC_X86_REG_SI, machine.host == Host::kNeedsData ? 0x20 : 0);
      set(UC_X86_REG_ES, kHostEntry >> 4);
      set(UC_X86_REG_DI, 0);
    } else {
      stop(std::string("service ") + name);
    }
  }

  // Before each instruction: what an older CPU or a V86 monitor would show.
  void instruction(uint64_t address) {
    uint8_t code[3] = {};
    uc_mem_read(uc, address, code, sizeof code);
    if (code[0] == 0x9C && machine.cpu != Cpu::k386) {  // PUSHF
      uint32_t f = reg(UC_X86_REG_EFLAGS) & 0x0FFF;
      set(UC_X86_REG_EFLAGS, machine.cpu == Cpu::k8086 ? (f | 0xF000) : f);
    } else if (code[0] == 0x0F && code[1] == 0x01 && code[2] == 0xE0) {  // SMSW AX: PE from
      after_smsw = address + 3;                                            // the next one on
    } else if (address == after_smsw) {
      if (machine.v86) set(UC_X86_REG_AX, reg(UC_X86_REG_AX) | 1);
      after_smsw = 0;
    } else if (code[0] == 0x0F && code[1] == 0x01) {  // LGDT, LIDT: the raw switch
      stop("protected-mode switch");
    } else if (address == kHostEntry + 1 && machine.host != Host::kRefuses) {
      stop("the host's switch entry returned success");
    }
  }

  static void on_interrupt(uc_engine*, uint32_t vector, void* self) { static_cast<BareRun*>(self)->interrupt(vector); }
  static void on_code(uc_engine*, uint64_t address, uint32_t, void* self) {
    static_cast<BareRun*>(self)->instruction(address);
  }

  Outcome go() {
    std::vector<uint8_t> exe = read_exe();
    EXPECT_GT(exe.size(), 64u) << KUMEL_ZEFO_EXE;
    if (exe.size() < 64) return out;
    EXPECT_EQ(uc_open(UC_ARCH_X86, UC_MODE_16, &uc), UC_ERR_OK);
    uc_mem_map(uc, 0, 0x110000, UC_PROT_ALL);
    size_t header = size_t(word_at(exe, 8)) * 16;
    uc_mem_write(uc, uint64_t(kLoad) << 4, exe.data() + header, exe.size() - header);
    const uint8_t psp[2] = {0xCD, 0x20};
    uc_mem_write(uc, uint64_t(kPsp) << 4, psp, sizeof psp);
    // The fake host's switch entry: STC, RETF when it refuses; otherwise
    // CLC, then a NOP the code hook stops at, since no protected mode follows.
    const uint8_t refuse[2] = {0xF9, 0xCB}, accept[3] = {0xF8, 0x90, 0xCB};
    if (machine.host == Host::kRefuses)
      uc_mem_write(uc, kHostEntry, refuse, sizeof refuse);
    else
      uc_mem_write(uc, kHostEntry, accept, sizeof accept);

    set(UC_X86_REG_DS, kPsp);
    set(UC_X86_REG_ES, kPsp);
    set(UC_X86_REG_SS, kLoad + word_at(exe, 0x0E));
    set(UC_X86_REG_SP, word_at(exe, 0x10));
    set(UC_X86_REG_CS, kLoad + word_at(exe, 0x16));
    set(UC_X86_REG_EFLAGS, 0x0202);
    uc_hook intr_hook, code_hook;
    uc_hook_add(uc, &intr_hook, UC_HOOK_INTR, reinterpret_cast<void*>(&BareRun::on_interrupt), this, 1, 0);
    uc_hook_add(uc, &code_hook, UC_HOOK_CODE, reinterpret_cast<void*>(&BareRun::on_code), this, 1, 0);
    uint64_t start = (uint64_t(kLoad + word_at(exe, 0x16)) << 4) + word_at(exe, 0x14);
    uc_err err = uc_emu_start(uc, start, 0, 0, 200000);
    if (err != UC_ERR_OK) out.unexpected = uc_strerror(err);
    else if (out.exit_code < 0 && out.unexpected.empty()) out.unexpected = "ran out of instructions";
    uc_close(uc);
    return out;
  }
};

const std::string kOldCpu = "Questo programma richiede un processore 386 o superiore";
const std::string kV86 = "Processore in modo V86 e nessun server DPMI: impossibile passare al modo protetto";
const std::string kRefused = "Il server DPMI ha rifiutato il programma";
const std::string kMemory = "Memoria insufficiente";

struct Case {
  const char* name;
  Machine machine;
  std::string text;                // the teletype's bytes
  std::vector<std::string> calls;  // every service but the teletype
};

TEST(ZefoExeStartup, EndsWithAMessageAndExitCode1) {
  const std::vector<std::string> check_dpmi = {"21/4A", "2F/1687"};
  const std::vector<Case> cases = {
      {"an 8086 stops before any DOS call", {Cpu::k8086}, kOldCpu + "\r\n", {"10/03", "21/4C"}},
      {"a 286 likewise", {Cpu::k286}, kOldCpu + "\r\n", {"10/03", "21/4C"}},
      {"mid-line the message starts on the next line", {Cpu::k286, false, Host::kNone, false, false, 7},
       "\r\n" + kOldCpu + "\r\n", {"10/03", "21/4C"}},
      {"V86 mode without a DPMI host", {Cpu::k386, true}, kV86 + "\r\n", {"21/4A", "2F/1687", "10/03", "21/4C"}},
      {"a host with 16-bit clients only counts as none", {Cpu::k386, true, Host::kSixteenBitOnly}, kV86 + "\r\n",
       {"21/4A", "2F/1687", "10/03", "21/4C"}},
      {"the host refuses the switch", {Cpu::k386, true, Host::kRefuses}, kRefused + "\r\n",
       {"21/4A", "2F/1687", "10/03", "21/4C"}},
      {"no memory for the host's data", {Cpu::k386, false, Host::kNeedsData, false, true}, kMemory + "\r\n",
       {"21/4A", "2F/1687", "21/48", "10/03", "21/4C"}},
      {"DOS cannot resize the block", {Cpu::k386, false, Host::kNone, true}, kMemory + "\r\n",
       {"21/4A", "10/03", "21/4C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BareRun run{c.machine, {}};
    Outcome out = run.go();
    EXPECT_EQ(out.unexpected, "");
    EXPECT_EQ(out.exit_code, 1);
    EXPECT_EQ(out.text, c.text);
    EXPECT_EQ(out.calls, c.calls);
  }
}

// The paths that go on into protected mode get that far: the raw switch on a
// 386 in real mode, the host's entry when it takes 32-bit clients (with its
// data block allocated first when it asks for one).
TEST(ZefoExeStartup, GoesOnTowardsProtectedMode) {
  struct Row {
    const char* name;
    Machine machine;
    std::string stop;
    std::vector<std::string> calls;
  };
  const std::vector<Row> rows = {
      {"386 in real mode, no host: the raw switch", {}, "protected-mode switch", {"21/4A", "2F/1687"}},
      {"16-bit host in real mode: the raw switch", {Cpu::k386, false, Host::kSixteenBitOnly},
       "protected-mode switch", {"21/4A", "2F/1687"}},
      {"32-bit host with data", {Cpu::k386, true, Host::kNeedsData}, "the host's switch entry returned success",
       {"21/4A", "2F/1687", "21/48"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    BareRun run{r.machine, {}};
    Outcome out = run.go();
    EXPECT_EQ(out.unexpected, r.stop);
    EXPECT_EQ(out.text, "");
    EXPECT_EQ(out.calls, r.calls);
  }
}

}  // namespace
