// The seam on a real DOS: the 32-bit image reaches the real-mode services
// through the stub's real_int entry (INT 31h AX=0300h under a DPMI host, our
// own switch back to real mode otherwise), and the first megabyte through a
// selector with base 0. The image is loaded by DOS into conventional memory
// and never moves, so a static buffer's real-mode address follows from the
// image's segment.
#include <stddef.h>
#include <stdint.h>

#include "platform/dos/image.h"
#include "platform/interrupt.h"
#include "platform/startup.h"

namespace platform {
namespace {

using dos::image_header;
using dos::RealModeCall;

static_assert(sizeof(dos::FarPointer) == 6, "far pointer layout");
static_assert(offsetof(dos::ImageHeader, real_int) == 16, "stub.asm image_hdr.real_int");
static_assert(offsetof(dos::ImageHeader, conv_selector) == 22, "stub.asm image_hdr.conv_sel");
static_assert(offsetof(dos::ImageHeader, terminate) == 24, "stub.asm image_hdr.terminate");
static_assert(offsetof(dos::ImageHeader, psp_segment) == 30, "stub.asm image_hdr.psp");
static_assert(offsetof(dos::ImageHeader, image_segment) == 32, "stub.asm image_hdr.image_seg");
static_assert(offsetof(dos::ImageHeader, mode) == 34, "stub.asm image_hdr.mode");
static_assert(offsetof(dos::ImageHeader, stub_data) == 36, "stub.asm image_hdr.stub_data");
static_assert(sizeof(RealModeCall) == 0x32, "the INT 31h AX=0300h record");

// 4 KB holds the biggest pointer argument the library passes (a long-name
// find record, a path, a 256-byte list record) with room to spare; it is bss,
// so it costs memory while the program runs but nothing in the file.
constexpr size_t kTransferSize = 4096;
alignas(16) uint8_t transfer_buffer[kTransferSize];

RealModeCall call_record;

}  // namespace

void intr(uint8_t vector, Regs& r) {
  RealModeCall& c = call_record;
  c.edi = r.edi;
  c.esi = r.esi;
  c.ebp = r.ebp;
  c.reserved = 0;
  c.ebx = r.ebx;
  c.edx = r.edx;
  c.ecx = r.ecx;
  c.eax = r.eax;
  c.flags = r.flags;
  c.es = r.es;
  c.ds = r.ds;
  c.fs = c.gs = 0;
  c.ip = c.cs = 0;
  c.sp = c.ss = 0;  // the DPMI host lends its own real-mode stack
  asm volatile("lcall *%[entry]"
               :
               : [entry] "m"(image_header.real_int), "b"(static_cast<uint32_t>(vector)), "D"(&c)
               : "memory", "cc");
  // Only the low words reach a real-mode service; the contract of the seam is
  // that the high halves come back as they went in, whatever the service did
  // to them.
  take_service_result(r, c);
}

void conv_read(uint32_t linear, void* dst, size_t n) {
  size_t words = n / 4, bytes = n % 4;
  asm volatile(
      "push %%ds\n\t"
      "mov %w[sel], %%ds\n\t"
      "rep movsl\n\t"
      "mov %[bytes], %%ecx\n\t"
      "rep movsb\n\t"
      "pop %%ds"
      : "+S"(linear), "+D"(dst), "+c"(words)
      : [sel] "r"(image_header.conv_selector), [bytes] "r"(bytes)
      : "memory");
}

void conv_write(uint32_t linear, const void* src, size_t n) {
  size_t words = n / 4, bytes = n % 4;
  asm volatile(
      "push %%es\n\t"
      "mov %w[sel], %%es\n\t"
      "rep movsl\n\t"
      "mov %[bytes], %%ecx\n\t"
      "rep movsb\n\t"
      "pop %%es"
      : "+S"(src), "+D"(linear), "+c"(words)
      : [sel] "r"(image_header.conv_selector), [bytes] "r"(bytes)
      : "memory");
}

uint16_t transfer_segment() {
  return static_cast<uint16_t>(image_header.image_segment + reinterpret_cast<uintptr_t>(transfer_buffer) / 16);
}

size_t transfer_size() { return kTransferSize; }

uint16_t psp_segment() { return image_header.psp_segment; }
void exit(uint8_t code) {
  asm volatile("ljmp *%[entry]" : : [entry] "m"(image_header.terminate), "a"(static_cast<uint32_t>(code)));
  __builtin_unreachable();
}

}  // namespace platform

// Called by start.asm once the stub has set up the image's segments.
extern "C" [[noreturn]] void image_main() { platform::run_program(program_main); }
