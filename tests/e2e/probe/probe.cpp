// PROBE.EXE: a test program for the extender, built like ZEFO.EXE from the
// same stub and archive. It does what its first argument says, so the tests
// can reach paths the tool never takes:
//
//   PROBE DIV0     divides by zero            (exception 0)
//   PROBE UD       runs an invalid opcode     (exception 6)
//   PROBE GP       loads a bad selector       (exception 13, with an error code)
//                  Each first writes "EIP=XXXXXXXX", the offset of the
//                  instruction that faults, so a test can hold the
//                  extender's report to it.
//   PROBE BUFFER   writes "BUFFER OK" through the transfer buffer with INT 21h
//                  AH=09h (a pointer argument in real mode) and the screen
//                  width read from the BIOS data area, then a line break
//   PROBE MODE     "RAW", "DPMI" or "VCPI", how the stub entered protected mode,
//                  followed by " EMS" when an expanded-memory driver is there
//   PROBE EXIT n   ends with exit code n (0 to 255)
//   anything else  "PROBE ?" and exit code 2
#include "kumel32/shortstring.h"
#include "kumel32/strings.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/dos/image.h"
#include "platform/interrupt.h"
#include "platform/startup.h"

using kumel32::ShortString;

namespace {

int number(const ShortString& s) {
  int v = 0;
  for (int i = 1; i <= s.length(); ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    v = v * 10 + (s[i] - '0');
    if (v > 255) return -1;
  }
  return s.empty() ? -1 : v;
}

void write_decimal(unsigned v) {
  char text[12];
  int n = sizeof text - 1;
  text[n] = '\0';
  do {
    text[--n] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  platform::write_text(text + n);
}

void write_hex(uint32_t v) {
  char text[9];
  for (int i = 7; i >= 0; --i, v >>= 4) text[i] = "0123456789ABCDEF"[v & 15];
  text[8] = '\0';
  platform::write_text(text);
}

// The faulting instructions, each behind a label of its own so its address
// can be written before it runs.
extern "C" char probe_fault_div0[], probe_fault_ud[], probe_fault_gp[];

void announce(const char* fault_at) {
  platform::write_text("EIP=");
  write_hex(reinterpret_cast<uint32_t>(fault_at));
  platform::write_line_break();
}

[[gnu::noinline, gnu::noclone]] void divide_by_zero() {
  announce(probe_fault_div0);
  // In assembly: the compiler knows 1 / x without dividing.
  asm volatile(
      "xor %%edx, %%edx\n\txor %%ecx, %%ecx\n\tmov $1, %%eax\n"
      ".globl probe_fault_div0\nprobe_fault_div0:\n\tdivl %%ecx"
      :
      :
      : "eax", "ecx", "edx");
}

[[gnu::noinline, gnu::noclone]] void invalid_opcode() {
  announce(probe_fault_ud);
  asm volatile(".globl probe_fault_ud\nprobe_fault_ud:\n\t.byte 0x0F, 0xFF");  // invalid on every x86
}

[[gnu::noinline, gnu::noclone]] void bad_selector() {
  announce(probe_fault_gp);
  asm volatile(".globl probe_fault_gp\nprobe_fault_gp:\n\tmov %0, %%fs" : : "r"(0xFFF8) : "memory");
}

int buffer_round_trip() {
  static const char kText[] = "BUFFER OK $";
  uint32_t linear = static_cast<uint32_t>(platform::transfer_segment()) * 16;
  platform::conv_write(linear, kText, sizeof kText);
  platform::Regs r = platform::regs_ax(0x0900);
  r.ds = platform::transfer_segment();
  r.edx = 0;
  platform::intr(0x21, r);
  uint8_t columns = 0;
  platform::conv_read(0x44A, &columns, 1);
  write_decimal(columns);
  platform::write_line_break();
  return 0;
}

// An expanded-memory driver is a character device named EMMXXXX0 whose
// header INT 67h points into.
bool ems_driver() {
  uint16_t vector[2] = {};
  platform::conv_read(0x67 * 4, vector, sizeof vector);
  char name[8] = {};
  platform::conv_read(static_cast<uint32_t>(vector[1]) * 16 + 10, name, sizeof name);
  static const char kName[8] = {'E', 'M', 'M', 'X', 'X', 'X', 'X', '0'};
  for (int i = 0; i < 8; ++i)
    if (name[i] != kName[i]) return false;
  return true;
}

int mode() {
  platform::dos::StartMode m = platform::dos::image_header.mode;
  platform::write_text(m == platform::dos::StartMode::kDpmi ? "DPMI" : m == platform::dos::StartMode::kVcpi ? "VCPI" : "RAW");
  if (ems_driver()) platform::write_text(" EMS");
  platform::write_line_break();
  return 0;
}

}  // namespace

int program_main() {
  ShortString command = kumel32::UPSTR(platform::param_str(1));
  if (command == "DIV0") {
    divide_by_zero();
  } else if (command == "UD") {
    invalid_opcode();
  } else if (command == "GP") {
    bad_selector();
  } else if (command == "BUFFER") {
    return buffer_round_trip();
  } else if (command == "MODE") {
    return mode();
  } else if (command == "EXIT") {
    int code = number(platform::param_str(2));
    if (code >= 0) return code;
  }
  platform::write_text("PROBE ?");
  platform::write_line_break();
  return 2;
}
