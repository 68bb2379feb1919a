#include "kumel32/transforms.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kumel32 {

namespace {

bool is_blank(uint8_t c) { return c == ' ' || c == '\t'; }

// The buffer behind STRINGTOPCHAR: zero-initialised storage, no constructor.
char pchar_buffer[256];

}  // namespace

namespace {

#if defined(__SSE2__)
// One bit for each of 16 bytes that is a blank.
inline unsigned sse_blanks(const uint8_t* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')))));
}
#endif

// Blank bytes among the four of a word: 80h at each.
inline uint32_t blank_bytes(uint32_t w) {
  auto zero = [](uint32_t v) { return ~(((v & 0x7F7F7F7Fu) + 0x7F7F7F7Fu) | v | 0x7F7F7F7Fu); };
  return zero(w ^ 0x20202020u) | zero(w ^ 0x09090909u);
}

// Blanks at the start of s[0..n): 16 bytes a step with SSE2, a word at a
// time without, then byte by byte.
unsigned leading_blanks(const uint8_t* s, unsigned n) {
  unsigned i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    const unsigned m = sse_blanks(s + i);
    if (m != 0xFFFF) return i + static_cast<unsigned>(__builtin_ctz(~m));
  }
#endif
  for (uint32_t w; i + 4 <= n; i += 4) {
    __builtin_memcpy(&w, s + i, 4);
    if (blank_bytes(w) != 0x80808080u) break;
  }
  while (i < n && is_blank(s[i])) ++i;
  return i;
}

unsigned trailing_blanks(const uint8_t* s, unsigned n) {
  unsigned i = n;
#if defined(__SSE2__)
  for (; i >= 16; i -= 16) {
    const unsigned m = sse_blanks(s + i - 16);
    if (m != 0xFFFF) return n - i + (15 - (31 - static_cast<unsigned>(__builtin_clz(~m & 0xFFFFu))));
  }
#endif
  for (uint32_t w; i >= 4; i -= 4) {
    __builtin_memcpy(&w, s + i - 4, 4);
    if (blank_bytes(w) != 0x80808080u) break;
  }
  while (i > 0 && is_blank(s[i - 1])) --i;
  return n - i;
}

}  // namespace

ShortString NOSPACER(const ShortString& STR) {
  return prefix_copy(STR, STR.length() - trailing_blanks(STR.data(), STR.length()));
}

ShortString NOSPACEL(const ShortString& STR) {
  const unsigned skip = leading_blanks(STR.data(), STR.length());
  return block_copy(STR.data() + skip, STR.length() - skip);
}

namespace {

// Four bytes in the opposite order, in shifts a 386 has.
inline uint32_t reversed_word(const uint8_t* p) {
  uint32_t w;
  __builtin_memcpy(&w, p, 4);
  return (w >> 24) | ((w >> 8) & 0xFF00u) | ((w << 8) & 0xFF0000u) | (w << 24);
}

}  // namespace

ShortString FREVERSE(const ShortString& STR) {
  ShortString out{ShortString::Unfilled()};
  const unsigned n = STR.length();
  const uint8_t* s = STR.data();
  uint8_t* d = out.data();
  unsigned i = 0;
  for (; i + 4 <= n; i += 4) {
    const uint32_t w = reversed_word(s + n - 4 - i);
    __builtin_memcpy(d + i, &w, 4);
  }
  for (; i < n; ++i) d[i] = s[n - 1 - i];
  out.set_length(n);
  return out;
}

void REVERSE(ShortString& STR) {
  uint8_t* lo = STR.data();
  uint8_t* hi = lo + STR.length();
  // A word from each end, while they do not meet, then byte by byte.
  for (; hi - lo >= 8; lo += 4, hi -= 4) {
    const uint32_t a = reversed_word(lo), b = reversed_word(hi - 4);
    __builtin_memcpy(lo, &b, 4);
    __builtin_memcpy(hi - 4, &a, 4);
  }
  while (hi - lo > 1) EXCHANGECHAR(*lo++, *--hi);
}

ShortString COPYRL(const ShortString& STR, INTEGER START, INTEGER COUNT) {
  int start = START;
  int count = COUNT;
  if (start < 1 || start > STR.length() || count < 1) return ShortString();
  int first = start - count + 1;
  if (first <= 1) return prefix_copy(STR, static_cast<unsigned>(start));
  return block_copy(STR.data() + first - 1, static_cast<unsigned>(start - first + 1));
}

uint8_t* decimal_digits(uint32_t v, uint8_t* end) {
  // Two digits a division: half the divisions of one at a time.
  static const char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  while (v >= 100) {
    const unsigned pair = (v % 100) * 2;
    v /= 100;
    *--end = static_cast<uint8_t>(kPairs[pair + 1]);
    *--end = static_cast<uint8_t>(kPairs[pair]);
  }
  if (v >= 10) {
    *--end = static_cast<uint8_t>(kPairs[v * 2 + 1]);
    *--end = static_cast<uint8_t>(kPairs[v * 2]);
  } else {
    *--end = static_cast<uint8_t>('0' + v);
  }
  return end;
}

namespace {

// How many decimal digits v has (1 for 0): from the position of its highest
// bit (BSR on a 386), one less when v lies below the power of ten there.
unsigned digit_count(uint32_t v) {
  static const uint32_t kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
  const uint32_t w = v | 1;  // 0 has as many as 1
  const unsigned t = ((32 - static_cast<unsigned>(__builtin_clz(w))) * 1233) >> 12;
  return t + 1 - (w < kPowers[t]);
}

}  // namespace

ShortString INTTOSTR(LONGINT I) {
  // Digits of the magnitude, taken unsigned so the smallest LONGINT has one,
  // written from their last place back straight into the result.
  uint32_t magnitude = I < 0 ? 0u - static_cast<uint32_t>(I) : static_cast<uint32_t>(I);
  const unsigned length = digit_count(magnitude) + (I < 0);
  ShortString out{ShortString::Unfilled()};
  if (magnitude < 10)
    out.data()[length - 1] = static_cast<uint8_t>('0' + magnitude);  // one digit, the commonest, without a call
  else
    decimal_digits(magnitude, out.data() + length);
  if (I < 0) out.data()[0] = '-';
  out.set_length(length);
  return out;
}

PCHAR STRINGTOPCHAR(const ShortString& S) {
  const unsigned n = S.length();
  __builtin_memcpy(pchar_buffer, S.data(), n);
  pchar_buffer[n] = '\0';
  return pchar_buffer;
}

namespace {
// A in a temporary, B into A, the temporary into B: one variable passed as
// both stays as it was.
template <typename T>
void exchange(T& A, T& B) {
  T t = A;
  A = B;
  B = t;
}
}  // namespace

void EXCHANGEINTEGER(INTEGER& A, INTEGER& B) { exchange(A, B); }
void EXCHANGELONGINT(LONGINT& A, LONGINT& B) { exchange(A, B); }
void EXCHANGEBYTE(BYTE& A, BYTE& B) { exchange(A, B); }
void EXCHANGECHAR(CHAR& A, CHAR& B) { exchange(A, B); }

LONGINT TOLONGINT(INTEGER X) { return X; }

BYTE TOBYTE(LONGINT L) { return static_cast<BYTE>(static_cast<uint32_t>(L) & 0xFFu); }

BYTE BOOL(BOOLEAN B) { return B ? 1 : 0; }

BOOLEAN LETTERS(CHAR C) {
  CHAR up = upcase(C);
  return up >= 'A' && up <= 'Z';
}

BOOLEAN DIGITS(CHAR C) { return C >= '0' && C <= '9'; }

}  // namespace kumel32
