// The 32-bit image's header: the contract between the 16-bit stub (stub.asm),
// which reads the first four fields when it builds ZEFO.EXE and fills in the
// rest before it jumps to the entry, and the image's own code (seam.cpp).
//
// The image is linked at address 0 and its code and data descriptors have the
// image's linear address as base, so this header is at offset 0 of the
// image's data segment. Offsets are fixed: stub.asm names the same ones in
// its `image_hdr` structure, and seam.cpp checks them at compile time.
#pragma once

#include <stdint.h>

namespace platform::dos {

// A protected-mode far pointer as `lcall *` and `ljmp *` read it: a 32-bit
// offset, then a selector.
struct FarPointer {
  uint32_t offset;
  uint16_t selector;
} __attribute__((packed));

// How the stub entered protected mode.
enum class StartMode : uint16_t {
  kRaw = 0,   // no DPMI host, real mode: our own GDT and IDT, intr by switching back
  kDpmi = 1,  // a DPMI host with 32-bit clients: intr through INT 31h AX=0300h
  kVcpi = 2,  // V86 mode under a VCPI server: the raw path's tables, its switches
};

struct ImageHeader {
  // Written by the link (start.asm); the stub reads them at build time.
  uint32_t entry;       // offset of the 32-bit entry
  uint32_t image_size;  // bytes of the file part (code and data), a multiple of 16
  uint32_t bss_size;    // zeroed bytes after it, a multiple of 16
  uint32_t stack_size;  // stack after the bss; ESP starts at its top

  // Filled in by the stub before the entry runs.
  // Raises a real-mode software interrupt. Far-call it with BL = vector and
  // EDI = offset of a real-mode call record (the DPMI layout, 32h bytes) in
  // the image; every register and the segment registers come back as they
  // went in, the record holds the registers the service returned.
  FarPointer real_int;
  uint16_t conv_selector;  // data selector with base 0 over the first megabyte
  // Ends the program. Jump to it with AL = exit code; it never returns.
  FarPointer terminate;
  uint16_t psp_segment;    // the program's prefix, as a real-mode segment
  uint16_t image_segment;  // real-mode segment of image offset 0
  StartMode mode;
  uint16_t stub_data;      // the stub's own data selector (its private use)
} __attribute__((packed));

// Defined in start.asm, at offset 0 of the image.
extern "C" ImageHeader image_header;

// The real-mode call record of INT 31h AX=0300h, used on both start paths.
struct RealModeCall {
  uint32_t edi, esi, ebp, reserved, ebx, edx, ecx, eax;
  uint16_t flags, es, ds, fs, gs, ip, cs, sp, ss;
} __attribute__((packed));

}  // namespace platform::dos
