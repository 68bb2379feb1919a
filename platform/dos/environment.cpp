// The environment's segment, apart from the rest of the seam: an archive
// member of its own, so only a program that looks up the environment links
// it (ZEFO.EXE does not, and keeps its size).
#include "platform/dos/image.h"
#include "platform/interrupt.h"

namespace platform {

using dos::image_header;

uint16_t environment_segment() {
  uint16_t word = 0;
  conv_read(static_cast<uint32_t>(image_header.psp_segment) * 16 + 0x2C, &word, sizeof word);
  if (image_header.mode != dos::StartMode::kDpmi) return word;
  // Under a DPMI host the word is a selector: its base (INT 31h AX=0006h,
  // CX:DX) is the segment's linear address.
  uint32_t eax = 0x0006, ecx = 0, edx = 0;
  uint8_t failed = 0;
  asm volatile("int $0x31\n\tsetc %[failed]"
               : "+a"(eax), "=c"(ecx), "=d"(edx), [failed] "=q"(failed)
               : "b"(static_cast<uint32_t>(word))
               : "cc", "memory");
  if (failed) return 0;
  return static_cast<uint16_t>((((ecx & 0xFFFF) << 16) | (edx & 0xFFFF)) >> 4);
}

}  // namespace platform
