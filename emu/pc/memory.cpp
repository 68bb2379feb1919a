/*
 * Block transfers go byte by byte through read8 and write8, so the bounds check and the span
 * tracking apply to each byte.
 */
#include "emu/pc/memory.h"

namespace emu {

void Memory::read(uint32_t a, void* dst, size_t n) const {
  auto* out = static_cast<uint8_t*>(dst);
  for (size_t i = 0; i < n; ++i) out[i] = read8(a + uint32_t(i));
}

void Memory::write(uint32_t a, const void* src, size_t n) {
  const auto* in = static_cast<const uint8_t*>(src);
  for (size_t i = 0; i < n; ++i) write8(a + uint32_t(i), in[i]);
}

void Memory::fill(uint32_t a, uint8_t value, size_t n) {
  for (size_t i = 0; i < n; ++i) write8(a + uint32_t(i), value);
}

void Memory::add_span(uint32_t a) {
  if (written_.size() < kMaxSpans) {
    written_.push_back(Span{a, a + 1});
    return;
  }
  // A full list collapses into one covering span, gaps included: spans reaching from 10 to 60,
  // with a = 100, become [10, 101).
  Span all = written_.front();
  for (const Span& s : written_) {
    if (s.begin < all.begin) all.begin = s.begin;
    if (s.end > all.end) all.end = s.end;
  }
  if (a < all.begin) all.begin = a;
  if (a + 1 > all.end) all.end = a + 1;
  written_.assign(1, all);
}

}  // namespace emu
