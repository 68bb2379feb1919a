// Substring search from either end, counting and replacement of the N-th
// occurrence. The pattern comes first and the text second; characters compare
// by byte value, so case matters and no character is special. Positions count
// from 1 in the text as the caller passed it (a START never shifts them);
// 0 means nothing was found. Occurrences may overlap: aa occurs in aaaa at
// 1, 2 and 3.
//
// All of them, and the wildcard search, walk the starts of the pattern from
// the end they need and stop at the occurrence they need (nth_occurrence,
// count_occurrences): two places of the pattern (for a wildcard pattern the
// two rarest bytes, by a fixed table of how common each byte is in text)
// filter the starts a block at a time (32 with AVX2, 16 with SSE2, 4 in a
// 32-bit word), and only the starts that pass are compared in full. Where
// comparisons fail is learnt, and a failure on a byte the pattern lacks
// passes over every start that covers it. The comparisons have a budget; an
// input that spends it, or a text that repeats the pattern, has its
// undecided starts answered by a search that costs a bounded amount whatever
// the input: Knuth-Morris-Pratt for an exact pattern of more than 32
// characters (at most 2(m + n) steps), find_occurrences otherwise (one pass
// of shift-and per 32 pattern characters).
#pragma once

#include "kumel32/shortstring.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// On a host with the GNU C library, a scan for one byte is its memchr or
// memrchr.
#if defined(__x86_64__) && defined(__GLIBC__)
#define KUMEL_SEARCH_LIBC 1
#else
#define KUMEL_SEARCH_LIBC 0
#endif

namespace kumel32 {

// Start of the rightmost occurrence of SUB lying wholly within the first
// START characters of STR (all of STR when START is at least its length); 0
// if none, and 0 for START 0 with a non-empty SUB. An occurrence that begins
// inside the first START characters but ends beyond them does not count.
// An empty SUB is found just past the searched part: its length + 1 (1 for an
// empty part). Over a searched part of 255 characters that position, 256, is
// not a BYTE: the result is then 0, no position.
inline BYTE POSRL(const ShortString& SUB, const ShortString& STR, BYTE START);

// Position in S of the leftmost occurrence of SUB that begins at START or
// later; 0 if none, for an empty SUB, and for a START past the last
// character. A START of 0 searches from position 1 like START 1 (it does not
// report positions one lower, which would turn a match at 1 into 0).
inline BYTE POSSTART(const ShortString& SUB, const ShortString& S, BYTE START);

// Number of occurrences of STR in a part of STRINGA, overlapping ones each
// counted: with B true the part from position START to the end (all of it for
// START 0 or 1, nothing past the last character), with B false the first
// START characters (nothing for 0, all of it from its length on). An empty
// STR or one longer than the part counts 0. At most 255.
inline BYTE CONTA(const ShortString& STR, const ShortString& STRINGA, BYTE START, BOOLEAN B);

// STRINGA with its N-th occurrence of SUB counted from the left replaced by
// STR (occurrences overlap, so the N-th may overlap the one before), the
// result cut at 255 characters. STRINGA unchanged for N 0, an empty SUB, or
// fewer than N occurrences.
ShortString SOSTITUISCILR(BYTE N, const ShortString& SUB, const ShortString& STR, const ShortString& STRINGA);

// The same with the occurrences counted from the right. An empty SUB is found
// just past the end by every count, so for N >= 1 the result is STRINGA with
// STR appended, cut at 255; for a STRINGA of 255 characters, where that
// position does not exist, STRINGA comes back unchanged. N 0 changes nothing.
ShortString SOSTITUISCIRL(BYTE N, const ShortString& SUB, const ShortString& STR, const ShortString& STRINGA);

// The strings are read only and every result is built apart from them, so
// taking them by reference keeps the meaning of value parameters: a caller
// may pass one variable several times or store the result into one of them.

// Bits set in a word, without a library call (i386 has no instruction).
inline unsigned count_bits(uint32_t x) {
  x = x - ((x >> 1) & 0x55555555u);
  x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0Fu;
  return (x * 0x01010101u) >> 24;
}

// Index of the highest set bit of a word that has one.
inline unsigned top_bit(uint32_t x) { return 31 - static_cast<unsigned>(__builtin_clz(x)); }

// The k lowest bits of a word set (all of them for k of 32 or more). Always
// inline: the DOS build optimises for size and would call it in its loops.
__attribute__((always_inline)) inline uint32_t low_bits(unsigned k) { return k >= 32 ? 0xFFFFFFFFu : (1u << k) - 1; }

// The start positions of a pattern in a text: bit t of word t / 32 stands for
// an occurrence that begins at position t + 1. A text has at most 255 starts.
struct MatchSet {
  uint32_t word[8];

  bool has(unsigned t) const { return (word[t >> 5] >> (t & 31)) & 1u; }
  bool empty() const;
  // Position from 1 of the first or last start; 0 when there is none.
  unsigned first() const;
  unsigned last() const;
  unsigned count() const;
  // Position from 1 of the n-th start from the left or from the right (n from
  // 1); 0 when there are fewer than n, or for n 0.
  unsigned nth_from_left(unsigned n) const;
  unsigned nth_from_right(unsigned n) const;
};

// Every start in text[0..n) of the pattern[0..m): the m text characters from
// there on equal the pattern, byte for byte, except that with wildcard set a
// "?" of the pattern equals any character. No starts for m 0 or m > n; n and
// m are at most 255.
void find_occurrences(const uint8_t* pattern, unsigned m, const uint8_t* text, unsigned n, bool wildcard,
                      MatchSet& out);

// The same starts, walked: the nth (from 1) counted from the left, or from
// the right with from_right, as a position from 1; 0 when there are fewer
// than nth, for nth 0, m 0 or m > n. count_occurrences gives how many there
// are. Each stops as soon as it knows.
unsigned nth_occurrence(const uint8_t* pattern, unsigned m, const uint8_t* text, unsigned n, bool wildcard,
                        bool from_right, unsigned nth);
unsigned count_occurrences(const uint8_t* pattern, unsigned m, const uint8_t* text, unsigned n, bool wildcard);

// On an x86-64 host the walks test 32 starts a step with AVX2 when the
// processor has it (asked once, at start-up), else 16 with SSE2; the i386
// and DOS builds test 4 in a 32-bit word. Turning the widest off makes the
// searches use what every processor of the build has, so tests can check
// both; gives whether the widest were in use before.
bool use_widest_lanes(bool on);

// POSRL, POSSTART and CONTA are inline up to their first comparison (or for
// one character, or a count, up to the scan for the pattern's first
// character), as std::string_view's searches are: where that answers, as it
// does for a match at the first start tried or a text that lacks that
// character, the caller pays no call. The rest is in search.cpp.
namespace search_detail {

// The comparisons below are always inline where the build optimises for
// size (the DOS one), which would call them in its loops; elsewhere the
// compiler weighs them like any inline function.
#if defined(__OPTIMIZE_SIZE__)
#define KUMEL_SEARCH_INLINE __attribute__((always_inline)) inline
#else
#define KUMEL_SEARCH_INLINE inline
#endif

// Whether a and b hold the same m bytes, m from sizeof(W) to twice that: a
// word W at each end.
template <class W>
KUMEL_SEARCH_INLINE bool same_two_words(const uint8_t* a, const uint8_t* b, unsigned m) {
  W x0, y0, x1, y1;
  __builtin_memcpy(&x0, a, sizeof(W));
  __builtin_memcpy(&y0, b, sizeof(W));
  __builtin_memcpy(&x1, a + m - sizeof(W), sizeof(W));
  __builtin_memcpy(&y1, b + m - sizeof(W), sizeof(W));
  return ((x0 ^ y0) | (x1 ^ y1)) == 0;
}

#if defined(__SSE2__)
// The same for m from 16 to 32: an SSE2 chunk at each end, one mask test.
KUMEL_SEARCH_INLINE bool same_two_chunks(const uint8_t* a, const uint8_t* b, unsigned m) {
  const __m128i first = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
  const __m128i last = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + m - 16)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + m - 16)));
  return _mm_movemask_epi8(_mm_and_si128(first, last)) == 0xFFFF;
}
#endif

// The same for the lengths exact_at leaves: chunk by chunk, or word by word.
bool same_bytes(const uint8_t* a, const uint8_t* b, unsigned m);

// Whether the exact pattern p[0..m) (m from 1) stands at t: its ends first
// (patterns that almost match mostly differ there), then all of it. On
// x86-64 the C library's comparison takes the processor's widest
// instructions past 64 characters; up to that a few chunks cost less than
// the call.
KUMEL_SEARCH_INLINE bool exact_at(const uint8_t* p, unsigned m, const uint8_t* t) {
  if (t[0] != p[0] || t[m - 1] != p[m - 1]) return false;
#if defined(__x86_64__)
  if (m > 64) return __builtin_memcmp(p, t, m) == 0;
#endif
  if (m < 4) return m < 3 || t[1] == p[1];
  if (m <= 8) return same_two_words<uint32_t>(p, t, m);
  if (m <= 2 * sizeof(uintptr_t)) return same_two_words<uintptr_t>(p, t, m);
#if defined(__SSE2__)
  if (m >= 16 && m <= 32) return same_two_chunks(p, t, m);
#endif
  return same_bytes(p, t, m);
}

// exact_at for POSRL's last start, the one a search for how a text ends
// matches: on x86-64 a pattern of more than 32 characters goes to the C
// library's comparison at once, as std::string_view::rfind does. Testing
// its ends first made every match there 0.3 to 0.5 ns slower (4.0 against
// 3.7 for 129 or 255 characters) and saved the comparison only where an
// end differs (a..ab or b a..a of 255 in 255 a: 1.1 to 1.5 ns against 2.6
// to 4.5); from 33 to 64 characters the ends and then same_bytes took 0.55
// to 0.8 of rfind's time, the one comparison about as long as rfind.
KUMEL_SEARCH_INLINE bool exact_at_last(const uint8_t* p, unsigned m, const uint8_t* t) {
#if defined(__x86_64__)
  if (m > 32) return __builtin_memcmp(p, t, m) == 0;
#endif
  return exact_at(p, m, t);
}

#if KUMEL_SEARCH_LIBC
// How many of the first `starts` places of t do not hold c (all of them
// when none does), by the C library's scan.
inline unsigned places_before(uint8_t c, const uint8_t* t, unsigned starts) {
  const void* at = __builtin_memchr(t, c, starts);
  return at == nullptr ? starts : static_cast<unsigned>(static_cast<const uint8_t*>(at) - t);
}
#endif

// POSRL past the last start, POSSTART past the first, m < n: the first
// occurrence from 1, 0 for none.
unsigned last_before_last_start(const uint8_t* p, unsigned m, const uint8_t* t, unsigned n);
unsigned first_past_first_start(const uint8_t* p, unsigned m, const uint8_t* t, unsigned n);
// The same for a wildcard pattern ("?" matching any character), from the
// left or the right, the first start in that direction compared already.
unsigned wildcard_past_first_start(const uint8_t* p, unsigned m, const uint8_t* t, unsigned n, bool from_right);
// The first occurrence of a wildcard pattern from the left or the right, m
// from 1 (0 when m > n): its first start compared, then the above.
unsigned wildcard_occurrence(const uint8_t* p, unsigned m, const uint8_t* t, unsigned n, bool from_right);

// count_occurrences from the first start that may match on, m < n.
unsigned count_from(const uint8_t* p, unsigned m, const uint8_t* t, unsigned n, bool wildcard);

// count_occurrences, with `at` (exact_at, or for wildcard the comparison
// with "?" for any character) comparing a pattern as long as the text.
template <class At>
inline unsigned count_with(const uint8_t* p, unsigned m, const uint8_t* t, unsigned n, bool wildcard, At&& at) {
  if (m == 0 || m > n) return 0;
  if (m == n) return at(p, m, t);
#if KUMEL_SEARCH_LIBC
  // No start before the first that holds the pattern's first character.
  // (One character is counted at once: the count of passing starts costs
  // less than the scan on a text that lacks it.)
  if (m > 1 && !(wildcard && p[0] == '?')) {
    const unsigned skip = places_before(p[0], t, n - m + 1);
    if (skip > n - m) return 0;
    t += skip, n -= skip;
    if (m == n) return at(p, m, t);
  }
#endif
  return count_from(p, m, t, n, wildcard);
}

// wildcard_matches_at (below) past 4 places.
bool long_wildcard_matches_at(const uint8_t* pattern, unsigned m, const uint8_t* text);

}  // namespace search_detail

// Whether the wildcard pattern[0..m) (m at least 1) matches the text from
// its first character on, "?" matching any character: up to 4 places one by
// one, inline (POSJOLLY's comparison of its first two starts then calls
// nothing: ?b in b?b?.. 5.9 -> 3.6 ns), else the last place first (patterns
// that almost match mostly differ at an end), then 16 places a step with
// SSE2 or 4 in a 32-bit word.
KUMEL_SEARCH_INLINE bool wildcard_matches_at(const uint8_t* pattern, unsigned m, const uint8_t* text) {
  if (m > 4) return search_detail::long_wildcard_matches_at(pattern, m, text);
  for (unsigned k = 0; k < m; ++k)
    if (text[k] != pattern[k] && pattern[k] != '?') return false;
  return true;
}

inline BYTE POSRL(const ShortString& SUB, const ShortString& STR, BYTE START) {
  const unsigned n = START < STR.length() ? START : STR.length(), m = SUB.length();
  if (m == 0) return n == 255 ? 0 : static_cast<BYTE>(n + 1);
  if (m > n) return 0;
  if (search_detail::exact_at_last(SUB.data(), m, STR.data() + n - m)) return static_cast<BYTE>(n - m + 1);
  return m == n ? 0 : static_cast<BYTE>(search_detail::last_before_last_start(SUB.data(), m, STR.data(), n));
}

inline BYTE POSSTART(const ShortString& SUB, const ShortString& S, BYTE START) {
  const unsigned from = START == 0 ? 1 : START, m = SUB.length();
  if (m == 0 || from > S.length()) return 0;
  const uint8_t* t = S.data() + from - 1;
  const unsigned n = S.length() - from + 1;
  if (m > n) return 0;
#if KUMEL_SEARCH_LIBC
  // One character is the C library's scan at once: it tests the first place
  // as soon as a comparison would.
  if (m == 1) {
    const unsigned before = search_detail::places_before(SUB.data()[0], t, n);
    return before == n ? 0 : static_cast<BYTE>(before + from);
  }
#endif
  if (search_detail::exact_at(SUB.data(), m, t)) return static_cast<BYTE>(from);
  if (m == n) return 0;
  const unsigned at = search_detail::first_past_first_start(SUB.data(), m, t, n);
  return at == 0 ? 0 : static_cast<BYTE>(at + from - 1);
}

inline BYTE CONTA(const ShortString& STR, const ShortString& STRINGA, BYTE START, BOOLEAN B) {
  const uint8_t* part = STRINGA.data();
  unsigned n;
  if (B) {
    const unsigned from = START <= 1 ? 1 : START;
    if (from > STRINGA.length()) return 0;
    part += from - 1;
    n = STRINGA.length() - from + 1;
  } else {
    n = START < STRINGA.length() ? START : STRINGA.length();
  }
  return static_cast<BYTE>(
      search_detail::count_with(STR.data(), STR.length(), part, n, false, search_detail::exact_at));
}

}  // namespace kumel32
