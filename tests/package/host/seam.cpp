// The smallest backend a host program can give the platform layer: a PC
// with no DOS, no BIOS and no mouse driver behind it. Every request comes
// back with the carry flag set and AX unchanged, as DOS answers a function
// it lacks, and conventional memory reads as zeros.
#include <cstdlib>
#include <cstring>

#include "platform/interrupt.h"

namespace platform {

void intr(uint8_t, Regs& r) { r.flags |= kCarryFlag; }
void conv_read(uint32_t, void* dst, size_t n) { std::memset(dst, 0, n); }
void conv_write(uint32_t, const void*, size_t) {}
uint16_t transfer_segment() { return 0x1000; }
size_t transfer_size() { return 0; }
uint16_t psp_segment() { return 0; }
uint16_t environment_segment() { return 0; }
[[noreturn]] void exit(uint8_t code) { std::exit(code); }

}  // namespace platform
