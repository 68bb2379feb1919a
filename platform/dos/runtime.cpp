// The few C library routines a freestanding compiler still calls on its own
// (struct copies and clears become memcpy and memset). Written with string
// instructions so the optimiser cannot turn them back into calls to
// themselves; a 386 moves a dword per step, so the bulk goes as dwords.
#include <stddef.h>
#include <stdint.h>

extern "C" {

void* memcpy(void* dst, const void* src, size_t n) {
  void* d = dst;
  size_t words = n / 4;
  asm volatile("rep movsl\n\tmov %[bytes], %%ecx\n\trep movsb"
               : "+D"(d), "+S"(src), "+c"(words)
               : [bytes] "r"(n % 4)
               : "memory");
  return dst;
}

void* memset(void* dst, int value, size_t n) {
  void* d = dst;
  uint32_t fill = static_cast<uint8_t>(value) * 0x01010101u;
  size_t words = n / 4;
  asm volatile("rep stosl\n\tmov %[bytes], %%ecx\n\trep stosb"
               : "+D"(d), "+c"(words)
               : "a"(fill), [bytes] "r"(n % 4)
               : "memory");
  return dst;
}

// Overlapping ranges: forwards when the destination is below the source,
// otherwise backwards from the last byte, with the direction flag set only
// for that copy (the rest of the code relies on it being clear).
void* memmove(void* dst, const void* src, size_t n) {
  if (dst <= src || static_cast<const uint8_t*>(src) + n <= static_cast<uint8_t*>(dst)) return memcpy(dst, src, n);
  void* d = static_cast<uint8_t*>(dst) + n - 1;
  const void* s = static_cast<const uint8_t*>(src) + n - 1;
  asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
  return dst;
}

int memcmp(const void* a, const void* b, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(a);
  const uint8_t* q = static_cast<const uint8_t*>(b);
  for (size_t i = 0; i < n; ++i)
    if (p[i] != q[i]) return p[i] < q[i] ? -1 : 1;
  return 0;
}

}  // extern "C"
