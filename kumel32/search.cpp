#include "kumel32/search.h"

#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// On an x86-64 host the walks also come in a version for AVX2, chosen at run
// time; the DOS build and the i386 one have only their own.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KUMEL_SEARCH_AVX2 1
#include <immintrin.h>
#else
#define KUMEL_SEARCH_AVX2 0
#endif

#if KUMEL_SEARCH_LIBC
#include <string.h>
#endif

namespace kumel32 {

namespace {

// Index of the k-th set bit (k from 0) of a word that has more than k.
unsigned select32(uint32_t x, unsigned k) {
  while (k-- > 0) x &= x - 1;
  return static_cast<unsigned>(__builtin_ctz(x));
}

}  // namespace

bool MatchSet::empty() const {
  uint32_t any = 0;
  for (uint32_t w : word) any |= w;
  return any == 0;
}

unsigned MatchSet::first() const {
  for (unsigned i = 0; i < 8; ++i)
    if (word[i] != 0) return i * 32 + static_cast<unsigned>(__builtin_ctz(word[i])) + 1;
  return 0;
}

unsigned MatchSet::last() const {
  for (unsigned i = 8; i-- > 0;)
    if (word[i] != 0) return i * 32 + (31 - static_cast<unsigned>(__builtin_clz(word[i]))) + 1;
  return 0;
}

unsigned MatchSet::count() const {
  unsigned total = 0;
  for (uint32_t w : word) total += count_bits(w);
  return total;
}

unsigned MatchSet::nth_from_left(unsigned n) const {
  if (n == 0) return 0;
  for (unsigned i = 0; i < 8; ++i) {
    unsigned here = count_bits(word[i]);
    if (n <= here) return i * 32 + select32(word[i], n - 1) + 1;
    n -= here;
  }
  return 0;
}

unsigned MatchSet::nth_from_right(unsigned n) const {
  if (n == 0) return 0;
  for (unsigned i = 8; i-- > 0;) {
    unsigned here = count_bits(word[i]);
    if (n <= here) return i * 32 + select32(word[i], here - n) + 1;
    n -= here;
  }
  return 0;
}

namespace {

// The shift-and below keeps a piece's state in the low 32 bits of a Mask.
// On the host a Mask is 64 bits and every entry of the table has its high 32
// bits set, so each step's match bit (bit 31) moves on up with the steps that
// follow: after 32 steps the high half holds all of them, and no step has
// to gather its bit apart. The 32-bit builds gather them one by one.
#if defined(__x86_64__)
using Mask = uint64_t;
constexpr Mask kHistory = 0xFFFFFFFF00000000u;
#else
using Mask = uint32_t;
constexpr Mask kHistory = 0;
#endif
using MaskTable = Mask[256];

// One piece of len characters, its masks set, over the text p: the starts
// where it does not match are cleared in out (start t's piece ends at
// p[t + len - 1]). Gives the starts left, or 0 when none is.
uint32_t piece_in_one_chain(const MaskTable& mask, unsigned len, const uint8_t* p, unsigned starts, MatchSet& out) {
  const uint32_t low = 1u << (32 - len);
  uint32_t state = 0;
  for (unsigned q = 0; q + 1 < len; ++q) state = ((state << 1) | low) & static_cast<uint32_t>(mask[p[q]]);
  p += len - 1;
  uint32_t alive = 0;
  for (unsigned t0 = 0; t0 < starts; t0 += 32) {
    const unsigned count = starts - t0 < 32 ? starts - t0 : 32;
    const uint8_t* q = p + t0;
    uint32_t piece = 0;
    for (unsigned k = 0; k < count; ++k) {
      state = ((state << 1) | low) & static_cast<uint32_t>(mask[q[k]]);
      piece = (piece >> 1) | (state & 0x80000000u);
    }
    piece >>= 32 - count;
    alive |= (out.word[t0 >> 5] &= piece);
  }
  return alive;
}

#if defined(__x86_64__)
uint32_t reversed_bits(uint32_t x) {
  x = __builtin_bswap32(x);
  x = ((x >> 4) & 0x0F0F0F0Fu) | ((x & 0x0F0F0F0Fu) << 4);
  x = ((x >> 2) & 0x33333333u) | ((x & 0x33333333u) << 2);
  return ((x >> 1) & 0x55555555u) | ((x & 0x55555555u) << 1);
}

// The same for 32 starts or more on the host, in kChains chains that step
// together: the steps of one chain depend on each other, those of different
// chains do not. Each chain takes `words` words of 32 starts from its own
// first start, the last chains ending at the last start (so overlapping the
// ones before; a start cleared twice is cleared alike).
template <unsigned kChains>
uint32_t piece_in_chains(const MaskTable& mask, unsigned len, const uint8_t* p, unsigned starts, MatchSet& out) {
  const Mask low = Mask(1) << (32 - len);
  const unsigned words = (starts + 32 * kChains - 1) / (32 * kChains);
  const uint8_t* q[kChains];
  unsigned first[kChains];
  for (unsigned c = 0; c < kChains; ++c) {
    const unsigned at = c * words * 32;
    first[c] = at + words * 32 <= starts ? at : starts - words * 32;
    q[c] = p + first[c];
  }
  Mask st[kChains] = {};
  for (unsigned k = 0; k + 1 < len; ++k)
#pragma GCC unroll 8
    for (unsigned c = 0; c < kChains; ++c) st[c] = ((st[c] << 1) | low) & mask[q[c][k]];
  for (unsigned c = 0; c < kChains; ++c) q[c] += len - 1;
  for (unsigned w = 0; w < words; ++w) {
    for (unsigned k = 0; k < 32; ++k)
#pragma GCC unroll 8
      for (unsigned c = 0; c < kChains; ++c) st[c] = ((st[c] << 1) | low) & mask[q[c][k]];
#pragma GCC unroll 8
    for (unsigned c = 0; c < kChains; ++c) {
      q[c] += 32;
      // Bits 31 to 62 hold the word's matches, its first start's at the top.
      const uint32_t piece = reversed_bits(static_cast<uint32_t>(st[c] >> 31));
      // The 32 starts from first[c] + 32w, which may straddle two words.
      const unsigned t = first[c] + w * 32, i = t >> 5, sh = t & 31;
      if (sh == 0) {
        out.word[i] &= piece;
      } else {
        out.word[i] &= (piece << sh) | ((1u << sh) - 1);
        out.word[i + 1] &= (piece >> (32 - sh)) | ~((1u << sh) - 1);
      }
    }
  }
  uint32_t alive = 0;
  for (uint32_t w : out.word) alive |= w;
  return alive;
}
#endif

}  // namespace

void find_occurrences(const uint8_t* pattern, unsigned m, const uint8_t* text, unsigned n, bool wildcard,
                      MatchSet& out) {
  for (uint32_t& w : out.word) w = 0;
  if (m == 0 || m > n) return;
  const unsigned starts = n - m + 1;
  for (unsigned t = 0; t < starts; t += 32) {
    unsigned left = starts - t;
    out.word[t >> 5] = left >= 32 ? 0xFFFFFFFFu : (1u << left) - 1;
  }

  // Shift-and over the pattern in pieces of 32 characters (all of it when
  // shorter), the last piece ending at the pattern's end and so overlapping
  // the one before. A piece of len characters sits in the top len bits of
  // the low 32 bits of a Mask: mask[c] has bit low << k set when character c
  // may stand at place k of the piece, and the state's bit low << k says
  // that the piece's first k + 1 characters end at the current text
  // character, so bit 31 is a match of the whole piece. A start survives
  // when every piece matches at its offset from it.
  const unsigned len = m < 32 ? m : 32;
  const uint32_t low = 1u << (32 - len);
  MaskTable mask;
  bool mask_clear = false;  // every entry kHistory (the entries a piece set are reset after it)
  for (unsigned base = 0;; base += 32) {
    if (base + len > m) base = m - len;
    uint32_t any_char = 0;
    if (wildcard)
      for (unsigned k = 0; k < len; ++k)
        if (pattern[base + k] == '?') any_char |= low << k;
    if (any_char != 0 || (kHistory != 0 && !mask_clear))
      for (Mask& w : mask) w = kHistory | any_char;
    else if (!mask_clear)
      __builtin_memset(mask, 0, sizeof mask);  // a string instruction on DOS
    for (unsigned k = 0; k < len; ++k) mask[pattern[base + k]] |= low << k;
    // The piece of a start t begins at base + t and ends at base + t + len
    // - 1; only those t < starts count. Their matches are gathered 32 starts
    // to a word.
    const uint8_t* p = text + base;
#if defined(__x86_64__)
    // Two chains up to 64 starts (more would only repeat their work), four
    // beyond.
    const uint32_t alive = starts > 64   ? piece_in_chains<4>(mask, len, p, starts, out)
                           : starts >= 32 ? piece_in_chains<2>(mask, len, p, starts, out)
                                          : piece_in_one_chain(mask, len, p, starts, out);
#else
    const uint32_t alive = piece_in_one_chain(mask, len, p, starts, out);
#endif
    if (alive == 0 || base + len == m) return;
    mask_clear = any_char == 0;
    if (mask_clear)
      for (unsigned k = 0; k < len; ++k) mask[pattern[base + k]] = kHistory;
  }
}

namespace {

// ---- The fast walk: the rarest bytes of the pattern filter the starts a
// block at a time, and only the starts that pass are compared in full.

// How common a byte is in text, 0 (rarest) to 255: letters by their
// frequency in English, the blank most of all, digits and punctuation in
// between, control and high bytes rarest. The filter looks for the two
// rarest bytes of the pattern, so few starts pass it.
struct Commonness {
  uint8_t of[256];
  constexpr Commonness() : of() {
    const char order[] = "zqxjkvbpygfwmucldrhsnioate";  // rarest first
    for (unsigned c = '!'; c <= '~'; ++c) of[c] = 40;
    for (unsigned c = '0'; c <= '9'; ++c) of[c] = 60;
    for (unsigned i = 0; i < 26; ++i) {
      of[static_cast<uint8_t>(order[i])] = static_cast<uint8_t>(120 + 5 * i);
      of[static_cast<uint8_t>(order[i] - 32)] = static_cast<uint8_t>(70 + i);
    }
    of[' '] = 255;
  }
};
constexpr Commonness kCommonness;

// The DOS build optimises for size and would call these once a block.
#define KUMEL_HOT __attribute__((always_inline)) inline

// The index of the lowest byte of v that is not zero, for v not zero.
template <class W>
KUMEL_HOT unsigned lowest_set_byte(W v) {
  if (sizeof(W) == 8) return static_cast<unsigned>(__builtin_ctzll(static_cast<unsigned long long>(v))) / 8;
  return static_cast<unsigned>(__builtin_ctz(static_cast<uint32_t>(v))) / 8;
}

// The top bit of each byte of the word v that is not zero, the others
// clear: exact, no carry crosses a byte.
template <class W>
KUMEL_HOT W nonzero_bytes(W v) {
  constexpr W kOnes = static_cast<W>(~W(0)) / 0xFF;
  return (((v & (kOnes * 0x7F)) + kOnes * 0x7F) | v) & (kOnes * 0x80);
}

// One word W of a wildcard pattern at a against the text at b: a word whose
// non-zero bytes are the places that fail (they differ and are no "?"), the
// "?" bytes found by an exact zero-byte test.
template <class W>
KUMEL_HOT W joker_fails(const uint8_t* a, const uint8_t* b) {
  constexpr W kOnes = static_cast<W>(~W(0)) / 0xFF;
  W x, y;
  __builtin_memcpy(&x, a, sizeof(W));
  __builtin_memcpy(&y, b, sizeof(W));
  const W jokers = ((nonzero_bytes(x ^ (kOnes * '?')) ^ (kOnes * 0x80)) >> 7) * 0xFF;
  return (x ^ y) & ~jokers;
}

// ---- Lanes: how one filter step tests a block of starts. `equal` gives a
// mask with one bit per start of the block whose byte equals c, at bit
// (lane << kShift); `both` the starts where two places both agree.

// SWAR: four starts a 32-bit word, one bit each at the bottom of its byte,
// so one multiplication adds them up.
struct WordLanes {
  static constexpr unsigned kBlock = 4, kShift = 3;
  static constexpr uint32_t kFull = 0x01010101u;
  using Vec = uint32_t;
  static KUMEL_HOT Vec splat(uint8_t c) { return c * 0x01010101u; }
  static KUMEL_HOT uint32_t load(const uint8_t* s) {
    uint32_t x;
    __builtin_memcpy(&x, s, 4);
    return x;
  }
  // Bit 0 of each byte of v that is zero; exact (no borrow crosses bytes).
  static KUMEL_HOT uint32_t zero_bytes(uint32_t v) {
    return (~(((v & 0x7F7F7F7Fu) + 0x7F7F7F7Fu) | v) & 0x80808080u) >> 7;
  }
  static KUMEL_HOT uint32_t equal(const uint8_t* s, Vec c) { return zero_bytes(load(s) ^ c); }
  static KUMEL_HOT uint32_t both(const uint8_t* s1, Vec c1, const uint8_t* s2, Vec c2) {
    return zero_bytes((load(s1) ^ c1) | (load(s2) ^ c2));
  }
  static KUMEL_HOT unsigned count(uint32_t mask) { return (mask * 0x01010101u) >> 24; }
  // The full comparison of an exact pattern goes by words (words_differ),
  // nothing wider; a wildcard one four places at a time. A chunk's failing
  // places are the non-zero bytes of a word.
  static constexpr unsigned kChunk = 0, kJokerChunk = 4;
  static KUMEL_HOT uint32_t chunk_fails(const uint8_t*, const uint8_t*) { return 0; }
  static KUMEL_HOT uint32_t joker_chunk_fails(const uint8_t* a, const uint8_t* b) {
    return joker_fails<uint32_t>(a, b);
  }
  static KUMEL_HOT unsigned fail_place(uint32_t fails) { return lowest_set_byte(fails); }
};

#if defined(__SSE2__)
// Sixteen starts a block, one bit each.
struct Sse2Lanes {
  static constexpr unsigned kBlock = 16, kShift = 0;
  static constexpr uint32_t kFull = 0xFFFFu;
  using Vec = __m128i;
  static KUMEL_HOT Vec splat(uint8_t c) { return _mm_set1_epi8(static_cast<char>(c)); }
  static KUMEL_HOT Vec eq(const uint8_t* s, Vec c) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), c);
  }
  static KUMEL_HOT uint32_t equal(const uint8_t* s, Vec c) { return static_cast<uint32_t>(_mm_movemask_epi8(eq(s, c))); }
  static KUMEL_HOT Vec both_vec(const uint8_t* s1, Vec c1, const uint8_t* s2, Vec c2) {
    return _mm_and_si128(eq(s1, c1), eq(s2, c2));
  }
  static KUMEL_HOT uint32_t bits(Vec v) { return static_cast<uint32_t>(_mm_movemask_epi8(v)); }
  static KUMEL_HOT uint32_t both(const uint8_t* s1, Vec c1, const uint8_t* s2, Vec c2) {
    return bits(both_vec(s1, c1, s2, c2));
  }
  static KUMEL_HOT bool none(Vec a, Vec b, Vec c, Vec d) {
    return bits(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0;
  }
  // v where the bytes at k are 0xFF (kOut: are 0), elsewhere 0.
  template <bool kOut>
  static KUMEL_HOT Vec where(Vec v, const uint8_t* k) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k));
    return kOut ? _mm_andnot_si128(w, v) : _mm_and_si128(w, v);
  }
  static KUMEL_HOT unsigned count(uint32_t mask) { return count_bits(mask); }
  // The comparisons 16 places a chunk; its failing places are the bits set.
  static constexpr unsigned kChunk = 16, kJokerChunk = 16;
  static KUMEL_HOT uint32_t chunk_fails(const uint8_t* a, const uint8_t* b) {
    return equal(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(b))) ^ 0xFFFFu;
  }
  static KUMEL_HOT uint32_t joker_chunk_fails(const uint8_t* a, const uint8_t* b) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i ok = _mm_or_si128(_mm_cmpeq_epi8(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(b))),
                                    _mm_cmpeq_epi8(x, splat('?')));
    return static_cast<uint32_t>(_mm_movemask_epi8(ok)) ^ 0xFFFFu;
  }
  static KUMEL_HOT unsigned fail_place(uint32_t fails) { return static_cast<unsigned>(__builtin_ctz(fails)); }
};
using DefaultLanes = Sse2Lanes;
#else
using DefaultLanes = WordLanes;
#endif

#if KUMEL_SEARCH_AVX2
// Thirty-two starts a block, on processors that have AVX2 (asked once; the
// code for them is compiled apart, see nth_avx2 below). That code also takes
// lzcnt for the top bit of a mask: bsr leaves its register as it was for a
// zero mask, so the processor waits for that register's last value, which
// in the walks from the right chained each start's comparison to the one
// before (a text of two letters took 1.7 times as long).
#define KUMEL_AVX2_TARGET "avx2,popcnt,lzcnt"
#define KUMEL_AVX2_CODE __attribute__((target(KUMEL_AVX2_TARGET)))
// A function compiled for AVX2 as a whole: every call inside is inlined, so
// none of its code runs on a processor without.
#define KUMEL_AVX2_WHOLE __attribute__((target(KUMEL_AVX2_TARGET), flatten, noinline))
struct Avx2Lanes {
  static constexpr unsigned kBlock = 32, kShift = 0;
  static constexpr uint32_t kFull = 0xFFFFFFFFu;
  using Vec = __m256i;
  KUMEL_AVX2_CODE static inline Vec splat(uint8_t c) { return _mm256_set1_epi8(static_cast<char>(c)); }
  KUMEL_AVX2_CODE static inline Vec eq(const uint8_t* s, Vec c) {
    return _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)), c);
  }
  KUMEL_AVX2_CODE static inline uint32_t equal(const uint8_t* s, Vec c) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(eq(s, c)));
  }
  KUMEL_AVX2_CODE static inline uint32_t both(const uint8_t* s1, Vec c1, const uint8_t* s2, Vec c2) {
    return bits(both_vec(s1, c1, s2, c2));
  }
  KUMEL_AVX2_CODE static inline Vec both_vec(const uint8_t* s1, Vec c1, const uint8_t* s2, Vec c2) {
    return _mm256_and_si256(eq(s1, c1), eq(s2, c2));
  }
  KUMEL_AVX2_CODE static inline uint32_t bits(Vec v) { return static_cast<uint32_t>(_mm256_movemask_epi8(v)); }
  KUMEL_AVX2_CODE static inline Vec both_of(Vec a, Vec b) { return _mm256_and_si256(a, b); }
  KUMEL_AVX2_CODE static inline bool none(Vec a, Vec b, Vec c, Vec d) {
    const Vec any = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
    return _mm256_testz_si256(any, any);
  }
  template <bool kOut>
  KUMEL_AVX2_CODE static inline Vec where(Vec v, const uint8_t* k) {
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k));
    return kOut ? _mm256_andnot_si256(w, v) : _mm256_and_si256(w, v);
  }
  KUMEL_AVX2_CODE static inline unsigned count(uint32_t mask) {
    return static_cast<unsigned>(__builtin_popcount(mask));
  }
  static constexpr unsigned kChunk = 32, kJokerChunk = 32;
  KUMEL_AVX2_CODE static inline uint32_t chunk_fails(const uint8_t* a, const uint8_t* b) {
    return ~equal(a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b)));
  }
  KUMEL_AVX2_CODE static inline uint32_t joker_chunk_fails(const uint8_t* a, const uint8_t* b) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
    const __m256i ok = _mm256_or_si256(_mm256_cmpeq_epi8(x, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b))),
                                       _mm256_cmpeq_epi8(x, splat('?')));
    return ~static_cast<uint32_t>(_mm256_movemask_epi8(ok));
  }
  KUMEL_AVX2_CODE static inline unsigned fail_place(uint32_t fails) {
    return static_cast<unsigned>(__builtin_ctz(fails));
  }
};
// Whether L is those lanes.
template <class L>
constexpr bool kAvx2 = std::is_same_v<L, Avx2Lanes>;
#else
template <class L>
constexpr bool kAvx2 = false;
#endif

// 0 in the first half, 0xFF in the second: a window of it marks the places
// from some place on.
struct HalfOnes {
  alignas(64) uint8_t at[256];
  constexpr HalfOnes() : at() {
    for (unsigned k = 128; k < 256; ++k) at[k] = 0xFF;
  }
};
constexpr HalfOnes kHalfOnes;

// The blocks of starts of a text that pass a filter of one place (kOne) or
// two, in the walk's direction (kRight: from the right); s1 and s2 are the
// text at the filter's places, starts at least a block; the wider lanes
// only. visit(mask, base) is called for each block some start passes, its
// mask limited to the starts no call had before, until it returns true
// (then true). Four blocks a step, one test for all four where none passes;
// past them the four that end at the last start (from the right: begin at
// the first); with fewer starts than four blocks, a block a step, the last
// overlapping the one before; the starts those share with the ones before
// left out by a window of kHalfOnes over their vectors. With kAgain (from
// the left) only those in the first of the four are left out, for a visit
// that may see a start again (one that failed its comparison, and fails it
// again). With kSecondAlone (two places) each four blocks are tested at the
// second place alone first, and at the first only where some start passes
// there.
template <class L, bool kOne, bool kRight, class Visit, bool kAgain = false, bool kSecondAlone = false>
KUMEL_HOT bool passing_blocks(const uint8_t* s1, uint8_t b1, const uint8_t* s2, uint8_t b2, unsigned starts,
                              Visit&& visit) {
  constexpr unsigned kBlock = L::kBlock;
  static_assert(L::kShift == 0, "one bit a start");
  const typename L::Vec c1 = L::splat(b1), c2 = L::splat(b2);
  // The four blocks from i: false when no start passes there, else each
  // one's mask in mk0 to mk3.
  uint32_t mk0, mk1, mk2, mk3;
  // With `seen`, the window of kHalfOnes that leaves out the starts visited
  // before: from the left where it holds 0, from the right where 0xFF.
  const auto four = [&](unsigned i, const uint8_t* seen = nullptr) -> bool {
    typename L::Vec a, b, c, d;
    if constexpr (kOne) {
      a = L::eq(s1 + i, c1), b = L::eq(s1 + i + kBlock, c1);
      c = L::eq(s1 + i + 2 * kBlock, c1), d = L::eq(s1 + i + 3 * kBlock, c1);
    } else if constexpr (kSecondAlone) {
      a = L::eq(s2 + i, c2), b = L::eq(s2 + i + kBlock, c2);
      c = L::eq(s2 + i + 2 * kBlock, c2), d = L::eq(s2 + i + 3 * kBlock, c2);
      if (L::none(a, b, c, d)) return false;
      a = L::both_of(a, L::eq(s1 + i, c1)), b = L::both_of(b, L::eq(s1 + i + kBlock, c1));
      c = L::both_of(c, L::eq(s1 + i + 2 * kBlock, c1)), d = L::both_of(d, L::eq(s1 + i + 3 * kBlock, c1));
    } else {
      a = L::both_vec(s1 + i, c1, s2 + i, c2), b = L::both_vec(s1 + i + kBlock, c1, s2 + i + kBlock, c2);
      c = L::both_vec(s1 + i + 2 * kBlock, c1, s2 + i + 2 * kBlock, c2);
      d = L::both_vec(s1 + i + 3 * kBlock, c1, s2 + i + 3 * kBlock, c2);
    }
    if (L::none(a, b, c, d)) return false;
    if (seen != nullptr) {
      a = L::template where<kRight>(a, seen), b = L::template where<kRight>(b, seen + kBlock);
      c = L::template where<kRight>(c, seen + 2 * kBlock), d = L::template where<kRight>(d, seen + 3 * kBlock);
    }
    mk0 = L::bits(a), mk1 = L::bits(b), mk2 = L::bits(c), mk3 = L::bits(d);
    return true;
  };
  // Those four visited in the walk's direction, from base i.
  const auto in_order = [&](unsigned i) {
    if (kRight)
      return (mk3 != 0 && visit(mk3, i + 3 * kBlock)) || (mk2 != 0 && visit(mk2, i + 2 * kBlock)) ||
             (mk1 != 0 && visit(mk1, i + kBlock)) || (mk0 != 0 && visit(mk0, i));
    return (mk0 != 0 && visit(mk0, i)) || (mk1 != 0 && visit(mk1, i + kBlock)) ||
           (mk2 != 0 && visit(mk2, i + 2 * kBlock)) || (mk3 != 0 && visit(mk3, i + 3 * kBlock));
  };
  const auto block = [&](unsigned i) -> uint32_t {
    return kOne ? L::equal(s1 + i, c1) : L::both(s1 + i, c1, s2 + i, c2);
  };
  const auto visit_block = [&](uint32_t mask, unsigned i) { return mask != 0 && visit(mask, i); };
  if (!kRight) {
    unsigned i = 0;
    for (; i + 4 * kBlock <= starts; i += 4 * kBlock)
      if (four(i) && in_order(i)) return true;
    if (i >= starts) return false;
    if (starts >= 4 * kBlock) {
      const unsigned base = starts - 4 * kBlock;
      if (!kAgain) return four(base, kHalfOnes.at + 128 - (i - base)) && in_order(base);
      if (!four(base)) return false;
      mk0 &= ~low_bits(i - base);
      return in_order(base);
    }
    for (; i + kBlock <= starts; i += kBlock)
      if (visit_block(block(i), i)) return true;
    if (i >= starts) return false;
    const unsigned base = starts - kBlock;  // overlaps starts already visited
    return visit_block(block(base) & ~low_bits(i - base), base);
  }
  unsigned end = starts;
  for (; end >= 4 * kBlock; end -= 4 * kBlock)
    if (four(end - 4 * kBlock) && in_order(end - 4 * kBlock)) return true;
  if (end == 0) return false;
  if (starts >= 4 * kBlock) {
    return four(0, kHalfOnes.at + 128 - end) && in_order(0);
  }
  for (; end >= kBlock; end -= kBlock)
    if (visit_block(block(end - kBlock), end - kBlock)) return true;
  return end > 0 && visit_block(block(0) & low_bits(end), 0);
}

// What a count of passing starts stops at: the first, the nth, none (how
// many there are).
enum class Want { kFirst, kNth, kCount };

// A pattern whose filter is its whole comparison (see Needle): an exact
// one of one or two characters, a wildcard one with at most two that are
// not "?". The first or the nth start that passes from the left (or kRight
// from the right), or how many pass: the bits of the blocks (passing_blocks)
// counted, with nothing else to prepare.
template <class L, bool kOne, bool kRight, Want kWant>
KUMEL_HOT unsigned passing_starts(const uint8_t* s1, uint8_t b1, const uint8_t* s2, uint8_t b2, unsigned starts,
                                  unsigned nth) {
  constexpr bool kCount = kWant == Want::kCount;
  unsigned seen = 0;
  if (starts < L::kBlock) {
    for (unsigned k = 0; k < starts; ++k) {
      const unsigned i = kRight ? starts - 1 - k : k;
      if (s1[i] == b1 && (kOne || s2[i] == b2) && ++seen == nth && !kCount) return i + 1;
    }
    return kCount ? seen : 0;
  }
  // A block's starts that pass, base + bit: true when the wanted one is
  // among them (its start, from 1, in `at`).
  unsigned at = 0;
  const auto take = [&](uint32_t mask, unsigned base) {
    if (kWant == Want::kFirst) {
      at = base + (kRight ? top_bit(mask) : static_cast<unsigned>(__builtin_ctz(mask))) + 1;
      return true;
    }
    const unsigned c = L::count(mask);
    if (kCount || seen + c < nth) return seen += c, false;
    at = base + select32(mask, kRight ? c - (nth - seen) : nth - seen - 1) + 1;
    return true;
  };
  // The first of two places from the left with AVX2 tests the second alone
  // first (for an exact pattern of two characters its first character, as
  // the C library's scan for it does): POSSTART of b a in 255 a went from
  // 0.91 to 1.06 and 1.11 of string_view::find, the other searches of two
  // characters took 10 instructions more (1.5 to 1.9 times their peers').
  constexpr bool kSecondAlone = kAvx2<L> && !kOne && !kRight && kWant == Want::kFirst;
  if (passing_blocks<L, kOne, kRight, decltype(take)&, false, kSecondAlone>(s1, b1, s2, b2, starts, take)) return at;
  return kCount ? seen : 0;
}

// The first place k in [from, to) with p[k] != c, else `to`: a machine word
// at a time.
inline unsigned first_other(const uint8_t* p, unsigned from, unsigned to, uint8_t c) {
  using Word = uintptr_t;
  constexpr unsigned kW = sizeof(Word);
  const Word all_c = (~Word(0) / 0xFF) * c;
  unsigned k = from;
  // Two words a step while both hold nothing else.
  for (; k + 2 * kW <= to; k += 2 * kW) {
    Word x, y;
    __builtin_memcpy(&x, p + k, kW);
    __builtin_memcpy(&y, p + k + kW, kW);
    if (((x ^ all_c) | (y ^ all_c)) != 0) break;
  }
  for (; k + kW <= to; k += kW) {
    Word x;
    __builtin_memcpy(&x, p + k, kW);
    x ^= all_c;
    if (x != 0) {
      const unsigned bit = kW == 8 ? static_cast<unsigned>(__builtin_ctzll(x))
                                   : static_cast<unsigned>(__builtin_ctz(static_cast<uint32_t>(x)));
      return k + bit / 8;
    }
  }
  for (; k < to; ++k)
    if (p[k] != c) return k;
  return to;
}

// The first place k in [0, m) with p[k] neither "?" nor c, else m: 16
// places a step with SSE2, else a machine word a step (nonzero_bytes of
// x ^ c...c marks the bytes of x that are not c).
__attribute__((noinline)) unsigned first_other_literal(const uint8_t* p, unsigned m, uint8_t c) {
  unsigned k = 0;
#if defined(__SSE2__)
  const __m128i jokers = _mm_set1_epi8('?'), cs = _mm_set1_epi8(static_cast<char>(c));
  for (; k + 16 <= m; k += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    const __m128i joker_or_c = _mm_or_si128(_mm_cmpeq_epi8(x, jokers), _mm_cmpeq_epi8(x, cs));
    const unsigned known = static_cast<unsigned>(_mm_movemask_epi8(joker_or_c));
    if (known != 0xFFFFu) return k + static_cast<unsigned>(__builtin_ctz(~known));
  }
#endif
  using Word = uintptr_t;
  constexpr unsigned kW = sizeof(Word);
  constexpr Word kOnes = ~Word(0) / 0xFF;
  for (; k + kW <= m; k += kW) {
    Word x;
    __builtin_memcpy(&x, p + k, kW);
    const Word other = nonzero_bytes(x ^ (kOnes * '?')) & nonzero_bytes(x ^ (kOnes * c));
    if (other != 0) return k + lowest_set_byte(other);
  }
  for (; k < m; ++k)
    if (p[k] != '?' && p[k] != c) return k;
  return m;
}

// How many places of p[0..m) are not "?", counted up to 3: 16 places a
// step with SSE2, a machine word a step without.
inline unsigned literals_up_to_three(const uint8_t* p, unsigned m) {
  unsigned count = 0, k = 0;
#if defined(__SSE2__)
  const __m128i jokers = _mm_set1_epi8('?');
  for (; k + 16 <= m && count < 3; k += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    count += count_bits(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, jokers))) ^ 0xFFFFu);
  }
#else
  using Word = uintptr_t;
  constexpr unsigned kW = sizeof(Word);
  constexpr Word kOnes = ~Word(0) / 0xFF;
  for (; k + kW <= m && count < 3; k += kW) {
    Word x;
    __builtin_memcpy(&x, p + k, kW);
    x ^= kOnes * '?';
    // A 1 in each byte that is not "?", added up by one multiplication.
    const Word literal = nonzero_bytes(x) >> 7;
    count += static_cast<unsigned>((literal * kOnes) >> (8 * (kW - 1)));
  }
#endif
  for (; k < m && count < 3; ++k) count += p[k] != '?';
  return count < 3 ? count : 3;
}

// Whether p[0..m) holds the byte c: a machine word at a time (a word holds c
// when x ^ c...c has a zero byte, which the borrow test finds exactly).
inline bool holds(const uint8_t* p, unsigned m, uint8_t c) {
  using Word = uintptr_t;
  constexpr unsigned kW = sizeof(Word);
  constexpr Word kOnes = ~Word(0) / 0xFF;
  unsigned k = 0;
  for (; k + kW <= m; k += kW) {
    Word x;
    __builtin_memcpy(&x, p + k, kW);
    x ^= kOnes * c;
    if (((x - kOnes) & ~x & (kOnes * 0x80)) != 0) return true;
  }
  for (; k < m; ++k)
    if (p[k] == c) return true;
  return false;
}

// What the walk knows of the pattern: the two places it filters on (the same
// place twice when there is one literal place) and whether passing the filter
// is already a match (no more than two literal places).
struct Needle {
  const uint8_t* p;
  unsigned m;
  bool wildcard;
  unsigned o1 = 0, o2 = 0;
  uint8_t c1 = 0, c2 = 0;
  unsigned literals = 0;  // places that are not "?": m, or for a wildcard pattern at most 3

  __attribute__((always_inline)) Needle(const uint8_t* pattern, unsigned length, bool joker)
      : p(pattern), m(length), wildcard(joker) {
    literals = m;
    if (!wildcard) {
      choose_exact();
    } else {
      // Whether there are none, one, two or more is all that counts.
      literals = literals_up_to_three(p, m);
      choose_wildcard();
    }
    c1 = p[o1];
    c2 = p[o2];
  }
  // An exact pattern: its last place and its first, found at once. When the
  // two hold the same byte, the place nearest either end that holds another
  // (a..aba, a..ab, ba..a: the one place where a text of a..a differs).
  // Without one there, the first place that holds another, wherever it is
  // (a..aba..a), so that a text of one letter passes no start.
  void choose_exact() {
    o1 = m - 1;
    o2 = 0;
    if (m < 3 || p[0] != p[m - 1]) return;
    const uint8_t last = p[m - 1];
    // The places nearest the ends, m - 2, 1, m - 3 and 2, in turn.
    if (p[m - 2] != last) {
      o2 = m - 2;
    } else if (p[1] != last) {
      o2 = 1;
    } else if (m >= 4 && p[m - 3] != last) {
      o2 = m - 3;
    } else if (m >= 4 && p[2] != last) {
      o2 = 2;
    } else if (m > 6) {
      const unsigned k = first_other(p, 3, m - 3, last);
      if (k < m - 3) o2 = k;
    }
  }
  // A wildcard pattern: the rarest two literal places among the first and
  // the last 4 (where the patterns that differ from a text mostly differ),
  // among all of them when those hold fewer than two.
  void choose_wildcard() {
    unsigned r1 = 256, r2 = 256;
    if (m <= 8) {
      consider(0, m, r1, r2);
    } else {
      consider(0, 4, r1, r2);
      consider(m - 4, m, r1, r2);
      if ((r1 == 256 && literals >= 1) || (r2 == 256 && literals >= 2)) consider(4, m - 4, r1, r2);
    }
    if (literals == 1) o2 = o1;
    // Two places holding the same byte filter like one: the first literal
    // place with another byte instead, wherever it is (a..a?a..aba..a).
    if (o2 != o1 && p[o2] == p[o1]) {
      const unsigned k = first_other_literal(p, m, p[o1]);
      if (k < m) o2 = k;
    }
  }
  void consider(unsigned from, unsigned to, unsigned& r1, unsigned& r2) {
    for (unsigned k = from; k < to; ++k) {
      if (p[k] == '?') continue;
      const unsigned r = kCommonness.of[p[k]];
      if (r <= r1) {
        r2 = r1, o2 = o1;
        r1 = r, o1 = k;
      } else if (r < r2) {
        r2 = r, o2 = k;
      }
    }
  }
  bool filter_is_match() const { return literals <= 2; }
};

// The full comparison of an exact pattern of at least a word with the text
// at b: a place where they differ, m when there is none. Whole words, the
// last one overlapping the one before; `words` is charged one a word.
// With kWhere false a mismatch gives 0, not its place, which costs less.
template <bool kWhere = true>
KUMEL_HOT unsigned words_differ(const uint8_t* a, const uint8_t* b, unsigned m, int& words) {
  using Word = uintptr_t;
  constexpr unsigned kW = sizeof(Word);
  auto word = [](const uint8_t* p) {
    Word w;
    __builtin_memcpy(&w, p, kW);
    return w;
  };
  if constexpr (kW == 8) {
    // The host: mostly one or two words, each charged as it goes.
    for (unsigned k = 0;; k += kW) {
      if (k > m - kW) k = m - kW;
      const Word x = word(a + k), y = word(b + k);
      --words;
      if (x != y) return kWhere ? k + lowest_set_byte(x ^ y) : 0;
      if (k == m - kW) return m;
    }
  } else {
    // The 32-bit builds: one pointer and the distance to the other, so that
    // the loop keeps its values in their seven registers, and the words
    // charged at the end.
    const uint8_t* const last = a + (m - kW);
    const intptr_t to_b = b - a;
    const uint8_t* q = a;
    while (q < last && word(q) == word(q + to_b)) q += kW;
    if (q > last) q = last;
    const Word x = word(q), y = word(q + to_b);
    const unsigned k = static_cast<unsigned>(q - a);
    words -= static_cast<int>(k / kW + 1);
    if (x == y) return m;
    return kWhere ? k + lowest_set_byte(x ^ y) : 0;
  }
}

// The same with the lanes' widest chunks where the pattern holds one (the
// last overlapping the one before), each charged as a word.
template <class L, bool kWhere = true>
KUMEL_HOT unsigned chunks_differ(const uint8_t* a, const uint8_t* b, unsigned m, int& words) {
  constexpr unsigned C = L::kChunk;
  if (C == 0 || m < C) return words_differ<kWhere>(a, b, m, words);
  for (unsigned k = 0;; k += C) {
    if (k > m - C) k = m - C;
    --words;
    const uint32_t fails = L::chunk_fails(a + k, b + k);
    if (fails != 0) return kWhere ? k + L::fail_place(fails) : 0;
    if (k == m - C) return m;
  }
}

// The full comparison of an exact pattern of any length, charged to
// `words`: below a word as one word, byte by byte (from 4 characters on a
// 64-bit host two 32-bit words).
template <class L, bool kWhere = true>
KUMEL_HOT unsigned exact_differs(const uint8_t* a, const uint8_t* b, unsigned m, int& words) {
  if (m < sizeof(uintptr_t)) {
    --words;
    if (sizeof(uintptr_t) > 4 && m >= 4) {
      // Two 32-bit words, the second overlapping the first.
      uint32_t x, y;
      __builtin_memcpy(&x, a, 4), __builtin_memcpy(&y, b, 4);
      if (x != y) return kWhere ? lowest_set_byte(x ^ y) : 0;
      __builtin_memcpy(&x, a + m - 4, 4), __builtin_memcpy(&y, b + m - 4, 4);
      if (x != y) return kWhere ? m - 4 + lowest_set_byte(x ^ y) : 0;
      return m;
    }
    for (unsigned k = 0; k < m; ++k)
      if (a[k] != b[k]) return k;
    return m;
  }
  return chunks_differ<L, kWhere>(a, b, m, words);
}

// A place where the wildcard pattern a[0..m) fails against the text at b
// ("?" matches any character), m when it matches there: for a pattern
// shorter than a chunk 8 or 4 places a word (the last word overlapping the
// one before), byte by byte below 4.
template <class W, bool kWhere = true>
KUMEL_HOT unsigned joker_words_differ(const uint8_t* a, const uint8_t* b, unsigned m) {
  constexpr unsigned kW = sizeof(W);
  if (kW > 4 && m < kW) return joker_words_differ<uint32_t, kWhere>(a, b, m);
  if (m < 4) {
    for (unsigned k = 0; k < m; ++k)
      if (a[k] != b[k] && a[k] != '?') return k;
    return m;
  }
  for (unsigned k = 0;; k += kW) {
    if (k > m - kW) k = m - kW;
    const W fails = joker_fails<W>(a + k, b + k);
    if (fails != 0) return kWhere ? k + lowest_set_byte(fails) : 0;
    if (k == m - kW) return m;
  }
}

// The same in the lanes' chunks where the pattern holds one.
template <class L, bool kWhere = true>
KUMEL_HOT unsigned jokers_differ(const uint8_t* a, const uint8_t* b, unsigned m) {
  constexpr unsigned C = L::kJokerChunk;
  if (m < C) return joker_words_differ<uintptr_t, kWhere>(a, b, m);
  for (unsigned k = 0;; k += C) {
    if (k > m - C) k = m - C;
    const uint32_t fails = L::joker_chunk_fails(a + k, b + k);
    if (fails != 0) return kWhere ? k + L::fail_place(fails) : 0;
    if (k == m - C) return m;
  }
}

// The walk over the starts with lanes L; with one place (kOne) the filter
// tests one byte a start, else two; kFirst: only the first start is wanted;
// kLearns: it learns where comparisons fail (see learn below).
template <class L, bool kOne, bool kFirst, bool kLearns>
class Walk {
 public:
  static constexpr unsigned kBlock = L::kBlock, kShift = L::kShift;

  __attribute__((always_inline)) Walk(const Needle& needle, const uint8_t* text, unsigned n, unsigned wanted)
      : nd_(needle),
        t_(text),
        starts_(n - needle.m + 1),
        wanted_(wanted),
        budget_(starting_budget(n, needle.m)),
        v1_(L::splat(needle.c1)),
        v2_(L::splat(needle.c2)) {}

  // Counts the starts from the left or from the right up to the wanted-th;
  // false when the full comparisons ran over their budget (the caller then
  // answers another way, so no input costs more than a bounded amount).
  KUMEL_HOT bool forward() {
    dead_ = 0;
    unsigned i = 0;
    // Two blocks a step while no start passes: the common case is one test.
    for (; i + 2 * kBlock <= starts_; i += 2 * kBlock) {
      const uint32_t lo = block(t_ + i), hi = block(t_ + i + kBlock);
      if ((lo | hi) == 0) continue;
      if (lo != 0 && take<false>(lo, i)) return !gave_up_;
      if (hi != 0 && take<false>(hi, i + kBlock)) return !gave_up_;
      if (kLearns && dead_ > i + 2 * kBlock) i = dead_ - 2 * kBlock;  // on from the starts passed over
    }
    for (; i + kBlock <= starts_; i += kBlock) {
      const uint32_t mask = block(t_ + i);
      if (mask != 0 && take<false>(mask, i)) return !gave_up_;
      if (kLearns && dead_ > i + kBlock) i = dead_ - kBlock;
    }
    if (i >= starts_) return true;
    if (starts_ >= kBlock) {
      const unsigned base = starts_ - kBlock;  // overlaps starts already seen
      const uint32_t mask = block(t_ + base) & ~low_bits((i - base) << kShift);
      if (mask != 0) take<false>(mask, base);
      return !gave_up_;
    }
    for (; i < starts_; ++i)
      if (single(t_ + i) && take<false>(1, i)) break;
    return !gave_up_;
  }

  KUMEL_HOT bool backward() {
    dead_ = starts_;
    unsigned end = starts_;
    for (; end >= 2 * kBlock; end -= 2 * kBlock) {
      const uint32_t hi = block(t_ + end - kBlock), lo = block(t_ + end - 2 * kBlock);
      if ((lo | hi) == 0) continue;
      if (hi != 0 && take<true>(hi, end - kBlock)) return !gave_up_;
      if (lo != 0 && take<true>(lo, end - 2 * kBlock)) return !gave_up_;
      if (kLearns && dead_ + 2 * kBlock < end) end = dead_ + 2 * kBlock;  // on below the starts passed over
    }
    for (; end >= kBlock; end -= kBlock) {
      const uint32_t mask = block(t_ + end - kBlock);
      if (mask != 0 && take<true>(mask, end - kBlock)) return !gave_up_;
      if (kLearns && dead_ + kBlock < end) end = dead_ + kBlock;
    }
    if (end == 0) return true;
    if (starts_ >= kBlock) {
      const uint32_t mask = block(t_) & low_bits(end << kShift);
      if (mask != 0) take<true>(mask, 0);
      return !gave_up_;
    }
    while (end-- > 0)
      if (single(t_ + end) && take<true>(1, end)) break;
    return !gave_up_;
  }

  unsigned seen = 0;  // starts passed, the wanted-th included
  unsigned at = 0;    // the wanted-th start, from 1; 0 when there are fewer
  // When the walk gave up, the starts it left undecided: from `left` on from
  // the left, below it from the right. Those it decided hold `seen`.
  unsigned left = 0;

 private:
  KUMEL_HOT uint32_t block(const uint8_t* s) const {
    if (kOne) return L::equal(s + nd_.o1, v1_);
    return L::both(s + nd_.o1, v1_, s + nd_.o2, v2_);
  }
  KUMEL_HOT bool single(const uint8_t* s) const { return s[nd_.o1] == nd_.c1 && s[nd_.o2] == nd_.c2; }

  // The full comparison at start i, charged to the budget by words: a place
  // of the pattern that fails there, m for a match. With kWhere false a
  // failure may give any other number, which costs the wider lanes less.
  template <bool kWhere>
  KUMEL_HOT unsigned differs_at(unsigned i) {
    const uint8_t* a = nd_.p;
    const uint8_t* b = t_ + i;
    const unsigned m = nd_.m;
    // A wildcard pattern found to hold no "?" (see pass_over) is compared as
    // an exact one in the word build, where that costs half.
    if (nd_.wildcard && !(kWord && jokers_ == 0)) {
      if (kWord) {
        // Charged by the words compared, each as two (it tests for "?" too).
        const unsigned fails = jokers_differ<L>(a, b, m);
        budget_ -= 2 * static_cast<int>((fails < m ? fails : m - 1) / 4 + 1);
        return fails;
      }
      budget_ -= 1 + static_cast<int>(m / 8);
      return jokers_differ<L, kWhere>(a, b, m);
    }
    return exact_differs<L, kWhere>(a, b, m, budget_);
  }

  // A whole block passing the filter of a long pattern, with more starts to
  // come than it holds, whose first start compared matches, is a text that
  // repeats the pattern (a..a in a..a): comparing would spend the budget on
  // the way to the search behind anyway. (When that start fails instead,
  // what the failure teaches may pass over the others.)
  bool repeating(uint32_t mask) const {
    return !kFirst && mask == L::kFull && nd_.m >= 8 && wanted_ - seen > kBlock && starts_ > kFew && !few_long();
  }

  // In a learning walk of the wider lanes that can learn no more, a block
  // more than half of whose starts pass what is learnt (or are still to
  // compare) is a text that mostly repeats the pattern: the search behind
  // costs less than comparing them. Not once a failure has passed over
  // starts: the text then holds what the pattern does not, and each such
  // failure passes over up to m starts.
  KUMEL_HOT bool crowded(uint32_t mask) const {
    return kLearns && !kWord && learnt_ == kLearnt && !missing_known_ && starts_ > kFew &&
           L::count(mask) > kBlock / 2;
  }

  // A pattern of more than 32 characters with so few starts that comparing
  // them all costs less than Knuth-Morris-Pratt reading the pattern and the
  // text, which the walk would give up to (a wildcard comparison costs twice
  // an exact one in the word build).
  bool few_long() const { return few_long(starts_, nd_.m, nd_.wildcard); }
  static bool few_long(unsigned starts, unsigned m, bool wildcard) {
    const unsigned n = starts + m - 1, weight = kWord && wildcard ? 2 : 1;
    return m > 32 && starts * m * weight <= 8 * (m + n);
  }

  // The comparisons' budget, in words: one per two text characters and 32
  // more on the host, one per eight and 8 more (and half a word per pattern
  // character) in the 32-bit word build, where a comparison costs more
  // against the search behind it. On the host the first walk, which does
  // not learn, has kFirstWords of it and a learning walk the rest. Up to a
  // block of starts are all compared, whatever it costs: less than the
  // search behind would read.
  static constexpr unsigned kFew = kBlock;
  static constexpr bool kWord = std::is_same_v<L, WordLanes>;
  static constexpr int kFirstWords = 40;
  int starting_budget(unsigned n, unsigned m) const { return starting_budget(starts_, n, m, nd_.wildcard); }

 public:
  static int starting_budget(unsigned starts, unsigned n, unsigned m, bool wildcard) {
    if (starts <= kFew || few_long(starts, m, wildcard)) return 1 << 20;
    if (kWord) return static_cast<int>(n / 8 + 8 + m / 2);
    return kLearns ? static_cast<int>(n / 2 + 32) - kFirstWords : kFirstWords;
  }

 private:

  // In a learning walk the places a full comparison failed at are learnt,
  // up to kLearnt: every later block that some start passes is tested there
  // too, across the block, before any of its starts is compared in full. A
  // text that passes the filter but differs from the pattern at the same
  // place again and again (a text of period 2 with one letter of the pattern
  // changed) then passes no more starts. Only whole blocks are tested so
  // (the last one ends at the last start). The word build learns from the
  // first failure. The wider lanes compare so much at once that learning
  // from the first would cost them more than it saves on most texts: their
  // learning walk takes over from a first walk that spent kFirstWords.
  static constexpr unsigned kLearnt = 4;
  KUMEL_HOT bool whole(unsigned base) const { return base + kBlock <= starts_; }
  KUMEL_HOT uint32_t at_place(uint32_t mask, unsigned base, unsigned o) const {
    return mask & L::equal(t_ + base + o, L::splat(nd_.p[o]));
  }
  KUMEL_HOT uint32_t learnt_filter(uint32_t mask, unsigned base) const {
    for (unsigned k = 0; k < learnt_ && mask != 0; ++k) mask = at_place(mask, base, place_[k]);
    return mask;
  }
  // A failed comparison at the text's character x that the pattern does not
  // hold (a wildcard pattern with "?" holds them all): no start whose piece
  // covers x can match, those from x - m + 1 to x. The walk has decided
  // those on its one side; the others are passed over, in this block and the
  // ones after. The last byte found missing is kept (a text that defeats
  // the filter mostly fails on one byte).
  template <bool kRight>
  uint32_t pass_over(uint32_t mask, unsigned base, unsigned x) {
    const uint8_t c = t_[x];
    if (!(missing_ == c && missing_known_)) {
      if (nd_.wildcard && jokers_ < 0) jokers_ = holds(nd_.p, nd_.m, '?');
      if (jokers_ > 0 || holds(nd_.p, nd_.m, c)) return mask;
      missing_ = c, missing_known_ = true;
    }
    if (kRight) {
      const unsigned from = x + 1 >= nd_.m ? x + 1 - nd_.m : 0;
      if (from < dead_) dead_ = from;
    } else if (x + 1 > dead_) {
      dead_ = x + 1;
    }
    return mask & live<kRight>(base);
  }
  // The starts of a block not passed over: from the left those from dead_
  // on, from the right those below it.
  template <bool kRight>
  KUMEL_HOT uint32_t live(unsigned base) const {
    if (kRight) return dead_ >= base + kBlock ? ~0u : low_bits((dead_ > base ? dead_ - base : 0) << kShift);
    return dead_ <= base ? ~0u : ~low_bits((dead_ - base) << kShift);
  }

  // A failed comparison at place o, with fewer than kLearnt places learnt:
  // learnt when it is new, and the block's other starts tested there at
  // once.
  KUMEL_HOT uint32_t learn(uint32_t mask, unsigned base, unsigned o) {
    if (o == nd_.o1 || o == nd_.o2) return mask;
    for (unsigned k = 0; k < learnt_; ++k)
      if (place_[k] == o) return mask;
    place_[learnt_++] = static_cast<uint8_t>(o);
    return whole(base) ? at_place(mask, base, o) : mask;
  }

  // The next start of a block to take: the lowest bit from the left, the
  // highest from the right (kRight).
  template <bool kRight>
  static KUMEL_HOT unsigned next_bit(uint32_t mask) {
    return kRight ? top_bit(mask) : static_cast<unsigned>(__builtin_ctz(mask));
  }

  // One block's starts that passed the filter, base + (bit >> kShift), taken
  // in the walk's direction; true when the walk is over (the wanted-th found,
  // or the budget gone).
  template <bool kRight>
  KUMEL_HOT bool take(uint32_t mask, unsigned base) {
    if (nd_.filter_is_match()) {
      if (kFirst) return at = base + (next_bit<kRight>(mask) >> kShift) + 1, seen = 1, true;
      const unsigned c = L::count(mask);
      if (seen + c < wanted_) return seen += c, false;
      at = base + (select32(mask, kRight ? c - (wanted_ - seen) : wanted_ - seen - 1) >> kShift) + 1;
      seen = wanted_;
      return true;
    }
    if constexpr (kApart) return compare_apart<kRight>(mask, base);
    else return compare<kRight>(mask, base);
  }

  // The full comparisons of a block's starts: apart from the walk in the
  // 32-bit word build, whose few registers the walk's loop then keeps.
  static constexpr bool kApart = std::is_same_v<L, WordLanes>;
  template <bool kRight>
  __attribute__((noinline)) bool compare_apart(uint32_t mask, unsigned base) {
    return compare<kRight>(mask, base);
  }

  template <bool kRight>
  KUMEL_HOT bool compare(uint32_t mask, unsigned base) {
    if (kLearns && learnt_ != 0 && whole(base)) mask = learnt_filter(mask, base);
    if (kLearns) mask &= live<kRight>(base);
    if (crowded(mask)) return give_up_at_block<kRight>(mask, base);
    bool repeats = repeating(mask);
    while (mask != 0) {
      const unsigned b = next_bit<kRight>(mask);
      mask = kRight ? mask & ~(1u << b) : mask & (mask - 1);
      const unsigned j = b >> kShift;
      const unsigned fails = differs_at<kLearns>(base + j);
      if (fails == nd_.m) {
        if (kFirst || ++seen == wanted_) return at = base + j + 1, seen = wanted_, true;
        if (repeats) return give_up_after<kRight>(base + j);
      } else {
        repeats = false;
        if (kLearns) {
          mask = pass_over<kRight>(mask, base, base + j + fails);
          if (learnt_ < kLearnt) mask = learn(mask, base, fails);
          if (crowded(mask)) return give_up_after<kRight>(base + j);
        }
      }
      if (budget_ < 0) return give_up_after<kRight>(base + j);
    }
    return false;
  }

  // Giving up: with every start of a block that passed the filter still to
  // compare (those before the first in the walk's direction did not pass),
  // or after comparing start i.
  template <bool kRight>
  KUMEL_HOT bool give_up_at_block(uint32_t mask, unsigned base) {
    const unsigned first = base + (next_bit<kRight>(mask) >> kShift);
    return give_up(kRight ? first + 1 : first);
  }
  template <bool kRight>
  KUMEL_HOT bool give_up_after(unsigned i) {
    return give_up(kRight ? i : i + 1);
  }
  KUMEL_HOT bool give_up(unsigned undecided) {
    left = undecided;
    return gave_up_ = true;
  }

  const Needle& nd_;
  const uint8_t* t_;
  const unsigned starts_, wanted_;
  int budget_;
  bool gave_up_ = false;
  unsigned learnt_ = 0;
  uint8_t place_[kLearnt];
  unsigned dead_;               // see live
  int jokers_ = -1;             // whether the pattern holds "?", when asked (see pass_over)
  bool missing_known_ = false;  // missing_ is a byte the pattern does not hold
  uint8_t missing_ = 0;
  const typename L::Vec v1_, v2_;
};

// Every start of an exact pattern, by Knuth-Morris-Pratt: each text
// character is read once and a mismatch falls back along the borders of the
// pattern (its prefixes that are also suffixes), so at most 2(m + n) steps
// whatever the input. Shift-and reads the text once per 32 pattern
// characters; from 33 characters on, two readings or more, this is cheaper.
__attribute__((noinline)) void exact_occurrences(const uint8_t* p, unsigned m, const uint8_t* t, unsigned n,
                                                 MatchSet& out) {
  for (uint32_t& w : out.word) w = 0;
  if (m == 0 || m > n) return;
  uint8_t border[255];  // border[k]: length of the longest proper border of p[0..k]
  border[0] = 0;
  // Each character tested once against p[b] (or p[j]) on its way: the loops
  // below fall back only on a mismatch.
  for (unsigned k = 1, b = 0; k < m; ++k) {
    const uint8_t c = p[k];
    for (;;) {
      if (c == p[b]) {
        ++b;
        break;
      }
      if (b == 0) break;
      b = border[b - 1];
    }
    border[k] = static_cast<uint8_t>(b);
  }
  // Pointers, not indices, so that the loop keeps its few values in the
  // registers of the 32-bit builds.
  const uint8_t* next = p;  // the pattern's place that *q is tested against
  const uint8_t* const p_end = p + m;
  const uint8_t* const end = t + n;
  for (const uint8_t* q = t; q != end; ++q) {
    const uint8_t c = *q;
    for (;;) {
      if (c == *next) {
        if (++next == p_end) {
          const unsigned start = static_cast<unsigned>(q - t) + 1 - m;
          out.word[start >> 5] |= 1u << (start & 31);
          next = p + border[m - 1];
        }
        break;
      }
      if (next == p) break;
      next = p + border[next - p - 1];
    }
  }
}

// The starts when the walk gave up: Knuth-Morris-Pratt for long exact
// patterns (a wildcard pattern without "?" is one), shift-and otherwise.
__attribute__((noinline)) void all_starts(const uint8_t* pattern, unsigned m, const uint8_t* text, unsigned n,
                                          bool wildcard, MatchSet& out) {
  if (m > 32 && (!wildcard || !holds(pattern, m, '?')))
    exact_occurrences(pattern, m, text, n, out);
  else
    find_occurrences(pattern, m, text, n, wildcard, out);
}

// The first (from 1) of the byte c in t[0..n) from the left or the right; 0
// when it is not there.
template <class L>
KUMEL_HOT unsigned byte_first(uint8_t c, const uint8_t* t, unsigned n, bool from_right) {
  constexpr unsigned B = L::kBlock, S = L::kShift;
  if (n < B) {
    for (unsigned k = 0; k < n; ++k) {
      const unsigned i = from_right ? n - 1 - k : k;
      if (t[i] == c) return i + 1;
    }
    return 0;
  }
  const typename L::Vec v = L::splat(c);
  auto first = [](uint32_t mask) { return static_cast<unsigned>(__builtin_ctz(mask)) >> S; };
  auto last = [](uint32_t mask) { return top_bit(mask) >> S; };
  if (!from_right) {
    unsigned i = 0;
    for (; i + 2 * B <= n; i += 2 * B) {
      const uint32_t lo = L::equal(t + i, v), hi = L::equal(t + i + B, v);
      if ((lo | hi) == 0) continue;
      return i + 1 + (lo != 0 ? first(lo) : B + first(hi));
    }
    if (i + B <= n) {
      const uint32_t mask = L::equal(t + i, v);
      if (mask != 0) return i + first(mask) + 1;
      i += B;
    }
    if (i == n) return 0;
    const unsigned base = n - B;  // overlaps bytes already seen
    const uint32_t mask = L::equal(t + base, v) & ~low_bits((i - base) << S);
    return mask == 0 ? 0 : base + first(mask) + 1;
  }
  unsigned end = n;
  for (; end >= 2 * B; end -= 2 * B) {
    const uint32_t hi = L::equal(t + end - B, v), lo = L::equal(t + end - 2 * B, v);
    if ((lo | hi) == 0) continue;
    return hi != 0 ? end - B + last(hi) + 1 : end - 2 * B + last(lo) + 1;
  }
  if (end >= B) {
    const uint32_t mask = L::equal(t + end - B, v);
    if (mask != 0) return end - B + last(mask) + 1;
    end -= B;
  }
  if (end == 0) return 0;
  const uint32_t mask = L::equal(t, v) & low_bits(end << S);
  return mask == 0 ? 0 : last(mask) + 1;
}

using search_detail::exact_at;

// Whether the wildcard pattern p[0..m) stands at t: the last place first
// when the comparison goes by chunks.
KUMEL_HOT bool joker_at(const uint8_t* p, unsigned m, const uint8_t* t) {
  if (m >= DefaultLanes::kJokerChunk && p[m - 1] != t[m - 1] && p[m - 1] != '?') return false;
  return jokers_differ<DefaultLanes, false>(p, t, m) == m;
}

// A wildcard pattern about as long as the text: its one or two starts
// compared straight away, with nothing to prepare.
unsigned few_wildcard_starts(const uint8_t* pattern, unsigned m, const uint8_t* text, unsigned starts,
                             bool from_right, unsigned nth) {
  for (unsigned k = 0, seen = 0; k < starts; ++k) {
    const unsigned i = from_right ? starts - 1 - k : k;
    if (joker_at(pattern, m, text + i) && ++seen == nth) return i + 1;
  }
  return 0;
}

// Whether the pattern stands at t, exactly or with "?" for any character.
KUMEL_HOT bool matches_at(const uint8_t* p, unsigned m, const uint8_t* t, bool wildcard) {
  return wildcard ? joker_at(p, m, t) : exact_at(p, m, t);
}

// What a search wants, as bits: "?" counts as any character, the
// occurrences are counted from the right, all of them are counted.
constexpr unsigned kWildcard = 1, kFromRight = 2, kCount = 4;

// What a walk gives when its comparisons ran over their budget: kGaveUp,
// with the starts it decided and how many of them passed (Walk::left and
// Walk::seen) in the low bits.
constexpr unsigned kGaveUp = 0x80000000u;
KUMEL_HOT unsigned gave_up(unsigned left, unsigned seen) { return kGaveUp | seen << 9 | left; }

// What a walk over text[0..n) that gave up (`walked`) left to search: the
// text of its undecided starts (from `left` on from the left, below it from
// the right; n shorter than m when there are none), where that text begins
// in the whole (`shift`, which its positions take back), and the starts the
// walk found before.
struct Rest {
  const uint8_t* text;
  unsigned n, shift, seen;
};
KUMEL_HOT Rest rest_of(unsigned walked, const uint8_t* text, unsigned n, unsigned m, bool from_right) {
  const unsigned left = walked & 0x1FF, seen = (walked >> 9) & 0x1FF;
  if (from_right) return {text, left + m - 1, 0, seen};
  return {text + left, n - left, left, seen};
}

// The answer when the walk gave up (`walked`, as gave_up gives it): the
// starts it left undecided by all_starts, the nth of all, or how many.
__attribute__((noinline)) unsigned answer_from_all_starts(const uint8_t* pattern, unsigned m, const uint8_t* text,
                                                          unsigned n, unsigned nth, unsigned how, unsigned walked) {
  const bool from_right = how & kFromRight;
  const Rest rest = rest_of(walked, text, n, m, from_right);
  MatchSet all;
  all_starts(pattern, m, rest.text, rest.n, how & kWildcard, all);
  if (how & kCount) return rest.seen + all.count();
  const unsigned at = from_right ? all.nth_from_right(nth - rest.seen) : all.nth_from_left(nth - rest.seen);
  return at == 0 ? 0 : at + rest.shift;
}

// One walk to its end: the wanted-th start from 1 (0 when there are fewer),
// with `count` the number of starts up to the wanted-th; or what gave_up
// gives.
template <class L, bool kOne, bool kFirst, bool kLearns>
KUMEL_HOT unsigned walk_once(const Needle& nd, const uint8_t* t, unsigned n, unsigned wanted, bool from_right,
                             bool count) {
  Walk<L, kOne, kFirst, kLearns> walk(nd, t, n, wanted);
  if (!(from_right ? walk.backward() : walk.forward())) return gave_up(walk.left, walk.seen);
  return count ? walk.seen : walk.at;
}

// The same, from a walk that gave up (`walked`): the learning walk over the
// starts it left, its answer in the whole text's terms.
template <class L, bool kOne, bool kFirst>
KUMEL_HOT unsigned learning_walk(const Needle& nd, const uint8_t* t, unsigned n, unsigned wanted, bool from_right,
                                 bool count, unsigned walked) {
  const Rest rest = rest_of(walked, t, n, nd.m, from_right);
  if (rest.n < nd.m) return count ? rest.seen : 0;
  const unsigned r = walk_once<L, kOne, kFirst, true>(nd, rest.text, rest.n, wanted - rest.seen, from_right, count);
  if (!(r & kGaveUp)) return count ? rest.seen + r : r == 0 ? 0 : r + rest.shift;
  return gave_up((r & 0x1FF) + rest.shift, rest.seen + ((r >> 9) & 0x1FF));
}

// A walk of each kind to its end: in the word build the one learning walk;
// in the wider lanes a walk that does not learn, then where it gives up a
// learning walk. Each lane width and kind of walk is a function of its own,
// small enough to keep its state in registers.
template <class L, bool kOne, bool kFirst>
KUMEL_HOT unsigned walk_body(const Needle& nd, const uint8_t* t, unsigned n, unsigned wanted, bool from_right,
                             bool count) {
  if constexpr (std::is_same_v<L, WordLanes>) {
    return walk_once<L, kOne, kFirst, true>(nd, t, n, wanted, from_right, count);
  } else {
    const unsigned r = walk_once<L, kOne, kFirst, false>(nd, t, n, wanted, from_right, count);
    return r & kGaveUp ? learning_walk<L, kOne, kFirst>(nd, t, n, wanted, from_right, count, r) : r;
  }
}

#if KUMEL_SEARCH_AVX2
#define KUMEL_APART __attribute__((noinline))
#else
#define KUMEL_APART KUMEL_HOT
#endif

template <class L, bool kOne, bool kFirst>
KUMEL_APART unsigned walk_entry(const Needle& nd, const uint8_t* t, unsigned n, unsigned wanted, bool from_right,
                                bool count) {
  return walk_body<L, kOne, kFirst>(nd, t, n, wanted, from_right, count);
}

#if KUMEL_SEARCH_AVX2
// passing_starts with AVX2, each kind a function of its own.
template <bool kOne, bool kRight, Want kWant>
KUMEL_AVX2_WHOLE unsigned passing_avx2(const uint8_t* s1, uint8_t b1, const uint8_t* s2, uint8_t b2, unsigned starts,
                                       unsigned nth) {
  return passing_starts<Avx2Lanes, kOne, kRight, kWant>(s1, b1, s2, b2, starts, nth);
}
#endif

// passing_starts of one kind with lanes L.
template <class L, bool kOne, bool kRight, Want kWant>
KUMEL_HOT unsigned passing_kind(const uint8_t* s1, uint8_t b1, const uint8_t* s2, uint8_t b2, unsigned starts,
                                unsigned nth) {
#if KUMEL_SEARCH_AVX2
  if constexpr (std::is_same_v<L, Avx2Lanes>) return passing_avx2<kOne, kRight, kWant>(s1, b1, s2, b2, starts, nth);
  else
#endif
    return passing_starts<L, kOne, kRight, kWant>(s1, b1, s2, b2, starts, nth);
}

// passing_starts for a Needle whose filter is its comparison, with lanes L:
// the nth start from the left or the right, or with `count` how many.
template <class L, bool kOne>
KUMEL_HOT unsigned passing_one_or_two(const Needle& nd, const uint8_t* t, unsigned n, unsigned nth,
                                      bool from_right, bool count) {
  const unsigned starts = n - nd.m + 1;
  const uint8_t *s1 = t + nd.o1, *s2 = t + nd.o2;
  if (count) return passing_kind<L, kOne, false, Want::kCount>(s1, nd.c1, s2, nd.c2, starts, nth);
  if (nth == 1)
    return from_right ? passing_kind<L, kOne, true, Want::kFirst>(s1, nd.c1, s2, nd.c2, starts, 1)
                      : passing_kind<L, kOne, false, Want::kFirst>(s1, nd.c1, s2, nd.c2, starts, 1);
  return from_right ? passing_kind<L, kOne, true, Want::kNth>(s1, nd.c1, s2, nd.c2, starts, nth)
                    : passing_kind<L, kOne, false, Want::kNth>(s1, nd.c1, s2, nd.c2, starts, nth);
}
template <class L>
KUMEL_HOT unsigned passing_with(const Needle& nd, const uint8_t* t, unsigned n, unsigned nth, bool from_right,
                                bool count) {
  return nd.o1 == nd.o2 ? passing_one_or_two<L, true>(nd, t, n, nth, from_right, count)
                        : passing_one_or_two<L, false>(nd, t, n, nth, from_right, count);
}

#if KUMEL_SEARCH_AVX2
// The walks with 32 starts a block (KUMEL_AVX2_WHOLE, above).
template <bool kOne, bool kFirst>
KUMEL_AVX2_WHOLE unsigned walk_entry_avx2(const Needle& nd, const uint8_t* t, unsigned n, unsigned wanted,
                                          bool from_right, bool count) {
  return walk_body<Avx2Lanes, kOne, kFirst>(nd, t, n, wanted, from_right, count);
}

// The starts that pass a filter at places o1 and o2 (bytes b1, b2) of a
// long pattern with fewer starts than a block, in a text of at least a
// block, in one mask (lanes of one bit a start): each place's bytes for all
// the starts lie in a block of the text that starts there or, nearer the
// end, ends with the text, one test each.
template <class L>
KUMEL_HOT uint32_t few_starts_passing(const uint8_t* t, unsigned n, unsigned starts, unsigned o1, uint8_t b1,
                                      unsigned o2, uint8_t b2) {
  static_assert(L::kShift == 0, "one bit a start");
  const auto place = [&](unsigned o, uint8_t b) {
    const unsigned w = o + L::kBlock <= n ? o : n - L::kBlock;
    return L::equal(t + w, L::splat(b)) >> (o - w);
  };
  return place(o1, b1) & place(o2, b2) & low_bits(starts);
}

// Whether a pattern of m characters in a text of n is one of those: at
// least a chunk long, with fewer starts than a block.
KUMEL_HOT bool few_starts_avx2(unsigned m, unsigned n) {
  return m >= Avx2Lanes::kChunk && n - m + 1 < Avx2Lanes::kBlock;
}

// Whether the exact pattern p[0..m), of at least a chunk, stands at t,
// unbudgeted: past 64 characters its first chunk, then the rest by the C
// library's comparison. (The C library's at once: 420 instructions a
// POSRL of 240 characters in the middle of random text over 2 letters,
// where most comparisons fail in the first chunk, against 329 a start at a
// time and 344 so; chunks alone: 234 against 210 for 240 characters found
// near the end of random text over 26.)
template <class L>
KUMEL_HOT bool long_exact_at(const uint8_t* p, unsigned m, const uint8_t* t) {
#if KUMEL_SEARCH_LIBC
  if (m > 64) return L::chunk_fails(p, t) == 0 && __builtin_memcmp(p + L::kChunk, t + L::kChunk, m - L::kChunk) == 0;
#endif
  int unbudgeted = 0;
  return chunks_differ<L, false>(p, t, m, unbudgeted) == m;
}

// The first start of an exact pattern of 3 or more characters with more
// than one start, from the left or (kRight) the right, as the first walk
// finds it (the walk that does not learn: the same filter at places o1 and
// o2, the same comparisons in the same order, the same budget, kGaveUp as
// it gives it), in a function of its own that takes the blocks no start
// passes four at a time. With kMiddle a block that two or more starts pass
// is tested at the pattern's middle place too before any of them is
// compared: in a text of few letters the two places pass a start in four
// (each a comparison that fails), three one in eight. POSSTART of 32
// characters in random text over 2 letters went from 1,452 to 910
// instructions a call (61 to 34 ns), of 16 from 1,627 to 875; the other
// searches measured moved by -12 to +18 instructions (GCC lays the walk
// out anew). For patterns shorter than a word the same cost 10 to 27
// instructions on every search: GCC then spills the four-block loop's
// offsets. With kSeenAgain (from the left, patterns below a chunk) the last
// four blocks may hand it a start it compared before (passing_blocks'
// kAgain): where those blocks share a block or less with the ones before,
// as they do for such patterns in a text of 255, that saved 14 to 23
// instructions of the 210 to 300 a search took in random text over 26
// letters and English (0.3 to 0.9 ns), up to 28 over 2 letters. Longer
// patterns leave them all out: their last four blocks share more, and
// comparing those starts again cost up to 17% more in a text of 2 letters
// (43 to 121 characters).
template <class L, bool kRight, bool kMiddle, bool kSeenAgain>
KUMEL_HOT unsigned first_exact_lean(const uint8_t* p, unsigned m, const uint8_t* t, unsigned n) {
  constexpr unsigned kBlock = L::kBlock;
  const Needle needle(p, m, false);
  const unsigned o1 = needle.o1, o2 = needle.o2;
  static_assert(L::kShift == 0, "one bit a start");
  const unsigned starts = n - m + 1;
  int budget = Walk<L, false, true, false>::starting_budget(starts, n, m, false);
  const uint8_t b1 = p[o1], b2 = p[o2];
  const uint8_t *s1 = t + o1, *s2 = t + o2;
  // The starts of a block that pass, from base: the answer (the start from
  // 1, or kGaveUp when the budget is spent), 0 to go on.
  const auto compare = [&](uint32_t mask, unsigned base) -> unsigned {
    while (mask != 0) {
      const unsigned b = kRight ? top_bit(mask) : static_cast<unsigned>(__builtin_ctz(mask));
      mask = kRight ? mask & ~(1u << b) : mask & (mask - 1);
      const unsigned i = base + b;
      if (exact_differs<L, false>(p, t + i, m, budget) == m) return i + 1;
      if (budget < 0) return gave_up(kRight ? i : i + 1, 0);
    }
    return 0;
  };
  if (starts < kBlock) {
    for (unsigned k = 0; k < starts; ++k) {
      const unsigned i = kRight ? starts - 1 - k : k;
      if (s1[i] == b1 && s2[i] == b2)
        if (const unsigned r = compare(1, i)) return r;
    }
    return 0;
  }
  unsigned r = 0;
  const auto visit = [&](uint32_t mask, unsigned base) {
    // (The middle place's byte is spread here, in the blocks it is tested
    // in: a vector kept across the loop made the walk slower where no start
    // passes.)
    if (kMiddle && (mask & (mask - 1)) != 0 && (mask &= L::equal(t + base + m / 2, L::splat(p[m / 2]))) == 0)
      return false;
    return (r = compare(mask, base)) != 0;
  };
  passing_blocks<L, false, kRight, decltype(visit) const&, kSeenAgain>(s1, b1, s2, b2, starts, visit);
  return r;
}
// Where the first walk gave up (`walked`): the learning walk over the
// starts it left, and where that gives up the search behind it.
KUMEL_AVX2_WHOLE unsigned first_exact_learning_avx2(const uint8_t* pattern, unsigned m, const uint8_t* text,
                                                    unsigned n, bool from_right, unsigned walked) {
  const Needle needle(pattern, m, false);
  const unsigned r = learning_walk<Avx2Lanes, false, true>(needle, text, n, 1, from_right, false, walked);
  return r & kGaveUp ? answer_from_all_starts(pattern, m, text, n, 1, from_right ? kFromRight : 0, r) : r;
}

// The ways the AVX2 walks compare an exact pattern at a start that passes
// (exact_differs): below a word, in words, in chunks. A walk compiled for
// one of them compares with no test of the length.
enum class Way { kBytes, kWords, kChunks };
KUMEL_HOT Way way_of(unsigned m) {
  return m < sizeof(uintptr_t) ? Way::kBytes : m < Avx2Lanes::kChunk ? Way::kWords : Way::kChunks;
}
// f(way) with m's way as a constant (std::integral_constant).
template <class F>
KUMEL_HOT unsigned with_way(unsigned m, F&& f) {
  switch (way_of(m)) {
    case Way::kBytes:
      return f(std::integral_constant<Way, Way::kBytes>{});
    case Way::kWords:
      return f(std::integral_constant<Way, Way::kWords>{});
    default:
      return f(std::integral_constant<Way, Way::kChunks>{});
  }
}

// first_exact_lean with AVX2 for patterns of way W, and where it gives up
// the learning walk. That is its one call, and a jump: a call that returns
// here made GCC realign the stack on every search.
template <bool kRight, Way W>
KUMEL_AVX2_WHOLE unsigned first_exact_lean_avx2(const uint8_t* p, unsigned m, const uint8_t* t, unsigned n) {
  if (way_of(m) != W) __builtin_unreachable();
  const unsigned r = first_exact_lean<Avx2Lanes, kRight, W != Way::kBytes, !kRight && W != Way::kChunks>(p, m, t, n);
  return r & kGaveUp ? first_exact_learning_avx2(p, m, t, n, kRight, r) : r;
}

// The first start of a long exact pattern with fewer starts than a block,
// from the left or the right: one mask, as above, and the starts that pass
// compared whatever it costs (a block less one at most). POSSTART of 226
// to 254 characters found near the end of 255: 277 to 389 instructions a
// call through the first walk, a start at a time, 210 so. (A function of
// its own, reached before that walk: inside it, it made GCC lay the walk
// out anew, up to 45 more instructions on other searches.)
KUMEL_AVX2_WHOLE unsigned first_few_starts_avx2(const uint8_t* pattern, unsigned m, const uint8_t* text, unsigned n,
                                                bool from_right) {
  const Needle needle(pattern, m, false);
  for (uint32_t mask = few_starts_passing<Avx2Lanes>(text, n, n - m + 1, needle.o1, needle.c1, needle.o2, needle.c2);
       mask != 0;) {
    const unsigned b = from_right ? top_bit(mask) : static_cast<unsigned>(__builtin_ctz(mask));
    mask &= ~(1u << b);
    if (long_exact_at<Avx2Lanes>(pattern, m, text + b)) return b + 1;
  }
  return 0;
}

// The first start of two characters: the count of passing starts, their
// filter's places 1 and 0.
template <bool kRight>
KUMEL_HOT unsigned first_of_two_avx2(const uint8_t* pattern, const uint8_t* text, unsigned n) {
  return passing_avx2<false, kRight, Want::kFirst>(text + 1, pattern[1], text, pattern[0], n - 1, 1);
}

// The first start from the left of an exact pattern of a chunk or more
// with a block to four blocks of starts: first the pattern's first
// character tested at all of them at once (four blocks, the last ending at
// the last start), one place where the walk tests two, and a text that
// lacks it answered with none of the walk's setup.
KUMEL_AVX2_WHOLE unsigned first_within_four_blocks_avx2(const uint8_t* pattern, unsigned m, const uint8_t* text,
                                                        unsigned n) {
  using L = Avx2Lanes;
  constexpr unsigned kBlock = L::kBlock;
  const unsigned last = n - m + 1 - kBlock;
  const auto upto_last = [&](unsigned k) { return text + (k < last ? k : last); };
  const L::Vec c = L::splat(pattern[0]);
  if (L::none(L::eq(text, c), L::eq(upto_last(kBlock), c), L::eq(upto_last(2 * kBlock), c), L::eq(text + last, c)))
    return 0;
  return first_exact_lean_avx2<false, Way::kChunks>(pattern, m, text, n);
}

// The first start of an exact pattern of 2 or more characters with more
// than one start. Two characters are counted with no walk, their filter's
// places 1 and 0; more are compared where the filter's two places (always
// two: the last and another) agree. Each goes on to its own function, so
// this one keeps nothing.
template <bool kRight>
__attribute__((noinline)) unsigned first_exact_avx2(const uint8_t* pattern, unsigned m, const uint8_t* text,
                                                    unsigned n) {
  if (m == 2) return first_of_two_avx2<kRight>(pattern, text, n);
  if (few_starts_avx2(m, n)) return first_few_starts_avx2(pattern, m, text, n, kRight);
  if (!kRight && m >= Avx2Lanes::kChunk && n - m < 4 * Avx2Lanes::kBlock)
    return first_within_four_blocks_avx2(pattern, m, text, n);
  return with_way(m, [&](auto way) { return first_exact_lean_avx2<kRight, way>(pattern, m, text, n); });
}

// The count of a long exact pattern with fewer starts than a block: one
// mask, as above. CONTA of 219 to 254 characters in 255 of English or of
// random text: 305 to 422 instructions a call through the walk, 251 so. (A
// function of its own, reached before the count below: inside it, it cost
// the walk's other counts up to 34 instructions.)
KUMEL_AVX2_WHOLE unsigned count_few_starts_avx2(const uint8_t* pattern, unsigned m, const uint8_t* text, unsigned n) {
  const Needle needle(pattern, m, false);
  unsigned count = 0;
  for (uint32_t mask = few_starts_passing<Avx2Lanes>(text, n, n - m + 1, needle.o1, needle.c1, needle.o2, needle.c2);
       mask != 0; mask &= mask - 1)
    count += long_exact_at<Avx2Lanes>(pattern, m, text + __builtin_ctz(mask));
  return count;
}

// The count of an exact pattern with more than one start, likewise.
template <Way W>
KUMEL_AVX2_WHOLE unsigned count_exact_avx2(const uint8_t* pattern, unsigned m, const uint8_t* text, unsigned n) {
  if (way_of(m) != W) __builtin_unreachable();
  const Needle needle(pattern, m, false);
  if (m == 1) return walk_body<Avx2Lanes, true, false>(needle, text, n, 256, false, true);
  return walk_body<Avx2Lanes, false, false>(needle, text, n, 256, false, true);
}
unsigned count_exact_avx2(const uint8_t* pattern, unsigned m, const uint8_t* text, unsigned n) {
  if (few_starts_avx2(m, n)) return count_few_starts_avx2(pattern, m, text, n);
  return with_way(m, [&](auto way) { return count_exact_avx2<way>(pattern, m, text, n); });
}

bool cpu_has_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("lzcnt");
}
// Before this is set (a search from another file's static constructor) the
// searches take the default lanes.
bool use_avx2 = cpu_has_avx2();
#endif

// The walk of one kind with lanes L, in its own function.
template <class L, bool kOne, bool kFirst>
KUMEL_HOT unsigned walk_of(const Needle& nd, const uint8_t* t, unsigned n, unsigned wanted, bool from_right,
                           bool count) {
#if KUMEL_SEARCH_AVX2
  if constexpr (std::is_same_v<L, Avx2Lanes>) return walk_entry_avx2<kOne, kFirst>(nd, t, n, wanted, from_right, count);
  else
#endif
    return walk_entry<L, kOne, kFirst>(nd, t, n, wanted, from_right, count);
}

// The walk that fits the pattern and what is wanted: one filter place or
// two, the first start or the wanted-th (counting all of them with count).
template <class L>
KUMEL_HOT unsigned walk_with(const Needle& nd, const uint8_t* t, unsigned n, unsigned wanted, bool from_right,
                             bool count) {
  if (wanted == 1 && !count)
    return nd.o1 == nd.o2 ? walk_of<L, true, true>(nd, t, n, 1, from_right, false)
                          : walk_of<L, false, true>(nd, t, n, 1, from_right, false);
  return nd.o1 == nd.o2 ? walk_of<L, true, false>(nd, t, n, wanted, from_right, count)
                        : walk_of<L, false, false>(nd, t, n, wanted, from_right, count);
}

// The walk of nth_occurrence (or with kCount, of count_occurrences) with
// lanes L; m from 1 to n, nth from 1.
template <class L>
KUMEL_HOT unsigned search_with(const uint8_t* pattern, unsigned m, const uint8_t* text, unsigned n, unsigned nth,
                               unsigned how) {
  const bool wildcard = how & kWildcard, from_right = how & kFromRight, count = how & kCount;
  const unsigned starts = n - m + 1;
  if (!count && wildcard && starts == 2) return few_wildcard_starts(pattern, m, text, starts, from_right, nth);
  if (starts == 1) {
    // A pattern as long as the text: one comparison answers.
    const bool there = matches_at(pattern, m, text, wildcard);
    return count ? there : nth == 1 && there;
  }
  const Needle needle(pattern, m, wildcard);
  if (needle.literals == 0) {
    if (count) return starts;
    return nth > starts ? 0 : from_right ? starts - nth + 1 : nth;
  }
  if constexpr (!std::is_same_v<L, WordLanes>)
    if (needle.filter_is_match()) return passing_with<L>(needle, text, n, nth, from_right, count);
  const unsigned found = walk_with<L>(needle, text, n, nth, from_right, count);
  if (!(found & kGaveUp)) return found;
  return answer_from_all_starts(pattern, m, text, n, nth, how, found);
}

// The entry points' lanes: AVX2 where the processor has it. One copy for all
// the entry points, so that a one-byte scan or a first comparison starts with
// no more than it needs.
__attribute__((noinline)) unsigned search(const uint8_t* pattern, unsigned m, const uint8_t* text, unsigned n,
                                          unsigned nth, unsigned how) {
#if KUMEL_SEARCH_AVX2
  if (use_avx2) return search_with<Avx2Lanes>(pattern, m, text, n, nth, how);
#endif
  return search_with<DefaultLanes>(pattern, m, text, n, nth, how);
}

// The longest patterns for which a first occurrence is tried at the seven
// starts next to the first compared, one by one, before the walk (see
// past_first and wildcard_past_first): exact ones of up to 16 characters
// from the right (of 32, seven tries in random text over 2 letters cost 110
// instructions, a third of the search), wildcard ones of up to 64 places
// from the right (each try tested first at a place that is not "?"; longer
// ones have few starts, and where their ends match at each, each try is a
// comparison of 65 to 254 places) and of up to 16 from the left.
constexpr unsigned kShortPattern = 16, kShortWildcard = 64;
// How many starts they try so.
constexpr unsigned kTries = 7;

// The first place of the byte c in t[0..n) from the left (or the last),
// from 1; 0 when there is none.
KUMEL_HOT unsigned one_byte(uint8_t c, const uint8_t* t, unsigned n, bool from_right) {
#if KUMEL_SEARCH_AVX2
  // From the right the one-place count of passing starts costs about 30
  // instructions less than memrchr on a text that lacks the character.
  if (from_right && use_avx2) return passing_avx2<true, true, Want::kFirst>(t, c, t, c, n, 1);
#endif
#if KUMEL_SEARCH_LIBC
  // The C library's scans for one byte take the processor's widest
  // instructions, with less to set up than a walk.
  const void* at = from_right ? memrchr(t, c, n) : __builtin_memchr(t, c, n);
  return at == nullptr ? 0 : static_cast<unsigned>(static_cast<const uint8_t*>(at) - t) + 1;
#else
  return byte_first<DefaultLanes>(c, t, n, from_right);
#endif
}

// Whether two characters stand at the second start.
KUMEL_HOT bool at_second_start(const uint8_t* pattern, const uint8_t* text) {
  return text[1] == pattern[0] && text[2] == pattern[1];
}

// occurrence (below) past its first comparison: the first wanted, the
// first start the walk would try did not match, n > m.
KUMEL_HOT unsigned past_first(const uint8_t* pattern, unsigned m, const uint8_t* text, unsigned n, unsigned how) {
  const bool wildcard = how & kWildcard, from_right = how & kFromRight;
  // From the right, a short exact pattern is often found a few starts
  // before the last (in a text of few letters, or a piece taken near the
  // end of any text): the next kTries are compared too, one by one (each
  // tests the pattern's ends first), about five instructions each where the
  // walk's setup costs a hundred. With the next three only, and for
  // patterns of up to 8 characters, a match 4 to 6 starts before the last
  // in random text over 26 letters took 196 to 225 instructions a call
  // (POSRL of 4 or 8 characters, 0.5 to 0.8 of std::find_end's time), now
  // 99 to 112; of 16 characters half of thirty such texts read below 0.95
  // of it, now one. A text that holds no match there pays about 22
  // instructions more, 55 for 16 characters (random text over 26 letters
  // that lacks the pattern: 8 to 10 times as fast as its peers either way).
  // (From the left, where the texts measured hold their matches further
  // on, that cost more than it saved.)
  if (from_right && !wildcard && m >= 2 && m <= kShortPattern) {
    const unsigned first = n - m, tries = first < kTries ? first : kTries;
    for (unsigned k = 1; k <= tries; ++k)
      if (exact_at(pattern, m, text + first - k)) return first - k + 1;
    if (first <= kTries) return 0;
  }
  if (m == 1 && !(wildcard && pattern[0] == '?')) return one_byte(pattern[0], text, n, from_right);
  // From the left, two characters in a text of few letters are often at
  // the second start: two more comparisons before the walk.
  if (!from_right && !wildcard && m == 2 && at_second_start(pattern, text)) return 2;
#if KUMEL_SEARCH_AVX2
  // The most common search of all, straight to its walk.
  if (use_avx2 && !wildcard)
    return from_right ? first_exact_avx2<true>(pattern, m, text, n) : first_exact_avx2<false>(pattern, m, text, n);
#endif
  return search(pattern, m, text, n, 1, how);
}

// nth_occurrence for the entry points, with what is wanted as bits.
KUMEL_HOT unsigned occurrence(const uint8_t* pattern, unsigned m, const uint8_t* text, unsigned n, unsigned nth,
                              unsigned how) {
  if (m == 0 || m > n || nth == 0) return 0;
#if KUMEL_SEARCH_LIBC
  // From the left, one character is the C library's scan at once: it tests
  // the first place as soon as a comparison would.
  if (m == 1 && nth == 1 && how == 0) return one_byte(pattern[0], text, n, false);
#endif
  if (nth == 1) {
    // The first wanted: a pattern found at the first start the walk would
    // try (the last from the right) is answered by one comparison; one
    // character by a scan for one byte. Nothing to prepare for either.
    const unsigned first = how & kFromRight ? n - m : 0;
    if (matches_at(pattern, m, text + first, how & kWildcard)) return first + 1;
    if (n == m) return 0;
    return past_first(pattern, m, text, n, how);
  }
  return search(pattern, m, text, n, nth, how);
}

}  // namespace

namespace {

// occurrence, and past_first, apart (from the right for POSRL's way past
// its first comparison, which then keeps no register on its way to a scan).
__attribute__((noinline)) unsigned occurrence_apart(const uint8_t* pattern, unsigned m, const uint8_t* text,
                                                    unsigned n, unsigned nth, unsigned how) {
  return occurrence(pattern, m, text, n, nth, how);
}
__attribute__((noinline)) unsigned past_first_apart(const uint8_t* pattern, unsigned m, const uint8_t* text,
                                                    unsigned n, unsigned how) {
  return past_first(pattern, m, text, n, how);
}
#if KUMEL_SEARCH_AVX2
// The first start from the left or the right (from 1, 0 for none) where the
// text holds p[k1] at k1 and p[k2] at k2, k1 < k2: the count of passing
// starts, the later place first as for two characters.
__attribute__((noinline)) unsigned two_places_first(const uint8_t* p, unsigned k1, unsigned k2, const uint8_t* t,
                                                    unsigned starts, bool from_right) {
  return from_right ? passing_avx2<false, true, Want::kFirst>(t + k2, p[k2], t + k1, p[k1], starts, 1)
                    : passing_avx2<false, false, Want::kFirst>(t + k2, p[k2], t + k1, p[k1], starts, 1);
}
#endif
// A wildcard pattern past its first start by the walk (past_first), in the
// direction of the search.
KUMEL_HOT unsigned wildcard_walk(const uint8_t* p, unsigned m, const uint8_t* t, unsigned n, bool from_right) {
  return past_first_apart(p, m, t, n, kWildcard | (from_right ? kFromRight : 0));
}
// A wildcard pattern of two or three places past its first start (see
// wildcard_past_first_start). With one place that is not "?" ("?x", "x?",
// "?x?") it is the scan for that byte at that place, with two ("xy" "?xy",
// "x?y") with AVX2 the count of their passing starts, nothing else chosen
// or prepared. (Apart, so that the longer patterns' way on keeps no
// register.)
__attribute__((noinline)) unsigned short_wildcard_past_first(const uint8_t* p, unsigned m, const uint8_t* t,
                                                             unsigned n, bool from_right) {
  const bool j0 = p[0] == '?', j1 = p[1] == '?', j2 = m == 3 && p[2] == '?';
  const unsigned literals = m - (j0 + j1 + j2);
  if (literals == 1) {
    const unsigned k = !j0 ? 0 : !j1 ? 1 : 2;
    return one_byte(p[k], t + k, n - m + 1, from_right);
  }
#if KUMEL_SEARCH_AVX2
  if (literals == 2 && use_avx2) return two_places_first(p, j0 ? 1 : 0, m == 3 && !j2 ? 2 : 1, t, n - m + 1, from_right);
#endif
  return wildcard_walk(p, m, t, n, from_right);
}
// The last place of a wildcard pattern that is not "?" (0 when there is
// none).
KUMEL_HOT unsigned last_literal(const uint8_t* p, unsigned m) {
  unsigned k = m - 1;
  while (k > 0 && p[k] == '?') --k;
  return k;
}
// A wildcard pattern of 4 places or more past its first start in the
// direction of the search, as an exact one from the right (see past_first):
// the kTries starts next to it compared one by one, each first at the
// pattern's last place that is not "?" (there is one: a pattern of "?"
// alone matched at the first start), and the walk only past them. From the
// right: on thirty random texts over 26 letters with a piece of the last
// few characters as the pattern, a quarter of its places "?", POSJOLLYRL of
// 4 to 32 places read 0.55 to 1.05 of std::find_end's time (medians)
// through the walk, 1.2 to 3.1 so; where nothing matches there, 12 to 18
// times as fast as find_end (18 to 29 before). From the left (POSJOLLY past
// its first two starts): in random text over 2 letters such a pattern taken
// from the text is mostly found within them, of 4 and 6 places 0.76 to 0.80
// of std::search's time through the walk, 1.02 to 1.18 so; the texts where
// it is further on or not there pay about 25 instructions (at 4 to 20
// times std::search's speed). (Apart, as above.)
__attribute__((noinline)) unsigned wildcard_tried_first(const uint8_t* p, unsigned m, const uint8_t* t, unsigned n,
                                                        bool from_right) {
  const unsigned literal = last_literal(p, m), last = n - m, tries = last < kTries ? last : kTries;
  for (unsigned k = 1; k <= tries; ++k) {
    const unsigned i = from_right ? last - k : k;
    if (t[i + literal] == p[literal] && joker_at(p, m, t + i)) return i + 1;
  }
  if (last <= kTries) return 0;
  return wildcard_walk(p, m, t, n, from_right);
}
// search_detail::wildcard_past_first_start, in the two functions that take
// it.
KUMEL_HOT unsigned wildcard_past_first(const uint8_t* p, unsigned m, const uint8_t* t, unsigned n, bool from_right) {
  if (m == 2 || m == 3) return short_wildcard_past_first(p, m, t, n, from_right);
  if (m <= (from_right ? kShortWildcard : kShortPattern)) return wildcard_tried_first(p, m, t, n, from_right);
  return wildcard_walk(p, m, t, n, from_right);
}
#if KUMEL_SEARCH_AVX2
__attribute__((noinline)) unsigned past_first_from_right(const uint8_t* pattern, unsigned m, const uint8_t* text,
                                                         unsigned n) {
  return past_first(pattern, m, text, n, kFromRight);
}
#endif

}  // namespace

unsigned nth_occurrence(const uint8_t* pattern, unsigned m, const uint8_t* text, unsigned n, bool wildcard,
                        bool from_right, unsigned nth) {
  return occurrence_apart(pattern, m, text, n, nth, (wildcard ? kWildcard : 0) | (from_right ? kFromRight : 0));
}

bool search_detail::long_wildcard_matches_at(const uint8_t* pattern, unsigned m, const uint8_t* text) {
  return joker_at(pattern, m, text);
}

bool use_widest_lanes(bool on) {
#if KUMEL_SEARCH_AVX2
  const bool was = use_avx2;
  use_avx2 = on && cpu_has_avx2();
  return was;
#else
  (void)on;
  return false;
#endif
}

namespace search_detail {

bool same_bytes(const uint8_t* a, const uint8_t* b, unsigned m) {
  int unbudgeted = 0;
  return chunks_differ<DefaultLanes, false>(a, b, m, unbudgeted) == m;
}

unsigned count_from(const uint8_t* p, unsigned m, const uint8_t* t, unsigned n, bool wildcard) {
  const unsigned how = kCount | (wildcard ? kWildcard : 0);
#if KUMEL_SEARCH_AVX2
  if (use_avx2 && !(wildcard && p[0] == '?')) {
    // One character: the count of passing starts, which costs less than the
    // C library's scan on a text that lacks it.
    if (m == 1) return passing_avx2<true, false, Want::kCount>(t, p[0], t, p[0], n, 256);
    if (!wildcard) {
      if (m == 2) return passing_avx2<false, false, Want::kCount>(t + 1, p[1], t, p[0], n - 1, 256);
      const unsigned c = count_exact_avx2(p, m, t, n);
      return !(c & kGaveUp) ? c : answer_from_all_starts(p, m, t, n, 256, how, c);
    }
  }
#endif
  return search(p, m, t, n, 256, how);  // 256: more than any text has
}

unsigned last_before_last_start(const uint8_t* p, unsigned m, const uint8_t* t, unsigned n) {
#if KUMEL_SEARCH_AVX2
  // One character goes to its scan at once.
  if (m == 1 && use_avx2) return one_byte(p[0], t, n, true);
  return past_first_from_right(p, m, t, n);
#else
  return past_first(p, m, t, n, kFromRight);
#endif
}

unsigned first_past_first_start(const uint8_t* p, unsigned m, const uint8_t* t, unsigned n) {
#if KUMEL_SEARCH_AVX2
  // Three characters or more go to their walk at once, two after the second
  // start (see past_first).
  if (m > 2 && use_avx2) return first_exact_avx2<false>(p, m, t, n);
  if (m == 2 && use_avx2) return at_second_start(p, t) ? 2 : first_of_two_avx2<false>(p, t, n);
  return past_first_apart(p, m, t, n, 0);
#else
  return past_first(p, m, t, n, 0);
#endif
}

unsigned wildcard_past_first_start(const uint8_t* p, unsigned m, const uint8_t* t, unsigned n, bool from_right) {
  return wildcard_past_first(p, m, t, n, from_right);
}

unsigned wildcard_occurrence(const uint8_t* p, unsigned m, const uint8_t* t, unsigned n, bool from_right) {
  if (m > n) return 0;
  const unsigned first = from_right ? n - m : 0;
  if (joker_at(p, m, t + first)) return first + 1;
  return m == n ? 0 : wildcard_past_first(p, m, t, n, from_right);
}

}  // namespace search_detail

unsigned count_occurrences(const uint8_t* pattern, unsigned m, const uint8_t* text, unsigned n, bool wildcard) {
  return wildcard ? search_detail::count_with(pattern, m, text, n, true, joker_at)
                  : search_detail::count_with(pattern, m, text, n, false, exact_at);
}

namespace {

// TEXT with REMOVED characters from AT (from 1) replaced by INSERTED, cut at
// 255: what deleting them and inserting there gives, built in one pass. The
// inputs are read only, so the result may be stored into either of them.
ShortString replaced(const ShortString& text, unsigned at, unsigned removed, const ShortString& inserted) {
  ShortString out{ShortString::Unfilled()};
  unsigned n = 0;
  auto put = [&](const uint8_t* p, unsigned k) {
    if (k > 255 - n) k = 255 - n;
    __builtin_memcpy(out.data() + n, p, k);
    n += k;
  };
  put(text.data(), at - 1);
  put(inserted.data(), inserted.length());
  put(text.data() + at - 1 + removed, text.length() - (at - 1 + removed));
  out.set_length(n);
  return out;
}

}  // namespace

ShortString SOSTITUISCILR(BYTE N, const ShortString& SUB, const ShortString& STR, const ShortString& STRINGA) {
  if (N == 0 || SUB.empty()) return STRINGA;
  unsigned at = occurrence(SUB.data(), SUB.length(), STRINGA.data(), STRINGA.length(), N, 0);
  if (at == 0) return STRINGA;
  return replaced(STRINGA, at, SUB.length(), STR);
}

ShortString SOSTITUISCIRL(BYTE N, const ShortString& SUB, const ShortString& STR, const ShortString& STRINGA) {
  if (N == 0) return STRINGA;
  if (SUB.empty()) return STRINGA.length() == 255 ? STRINGA : concat(STRINGA, STR);
  unsigned at = occurrence(SUB.data(), SUB.length(), STRINGA.data(), STRINGA.length(), N, kFromRight);
  if (at == 0) return STRINGA;
  return replaced(STRINGA, at, SUB.length(), STR);
}

}  // namespace kumel32
