// PROBE.EXE: a test program for the extender, built like ZEFO.EXE from the
// same stub and archive. It does what its first argument says, so the tests
// can reach paths the tool never takes:
//
//   PROBE DIV0     divides by zero            (exception 0)
//   PROBE UD       runs an invalid opcode     (exception 6)
//   PROBE GP       loads a bad selector       (exception 13)
//   PROBE BUFFER   writes "BUFFER OK" through the transfer buffer with INT 21h
//                  AH=09h (a pointer argument in real mode) and the screen
//                  width read from the BIOS data area, then a line break
//   PROBE EXIT n   ends with exit code n (0 to 255)
//   anything else  "PROBE ?" and exit code 2
#include "kumel32/shortstring.h"
#include "kumel32/strings.h"
#include "platform/console.h"
#include "platform/dos.h"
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

}  // namespace

int program_main() {
  ShortString command = kumel32::UPSTR(platform::param_str(1));
  if (command == "DIV0") {
    // In assembly: the compiler knows 1 / x without dividing.
    asm volatile("xor %%edx, %%edx\n\txor %%ecx, %%ecx\n\tmov $1, %%eax\n\tdivl %%ecx" : : : "eax", "ecx", "edx");
  } else if (command == "UD") {
    asm volatile(".byte 0x0F, 0xFF");  // invalid on every x86
  } else if (command == "GP") {
    asm volatile("mov %0, %%fs" : : "r"(0xFFF8) : "memory");
  } else if (command == "BUFFER") {
    return buffer_round_trip();
  } else if (command == "EXIT") {
    int code = number(platform::param_str(2));
    if (code >= 0) return code;
  }
  platform::write_text("PROBE ?");
  platform::write_line_break();
  return 2;
}
