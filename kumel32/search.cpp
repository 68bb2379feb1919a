#include "kumel32/search.h"

#if defined(__SSE2__)
#include <emmintrin.h>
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

void find_occurrences(const uint8_t* pattern, unsigned m, const uint8_t* text, unsigned n, bool wildcard,
                      MatchSet& out) {
  for (uint32_t& w : out.word) w = 0;
  if (m == 0 || m > n) return;
  const unsigned starts = n - m + 1;
  for (unsigned t = 0; t < starts; t += 32) {
    unsigned left = starts - t;
    out.word[t >> 5] = left >= 32 ? 0xFFFFFFFFu : (1u << left) - 1;
  }

  // Shift-and over the pattern in pieces of 32 characters: for each piece,
  // mask[c] has bit k set when character c may stand at place k of the
  // piece; the state's bit k says that the piece's first k + 1 characters end
  // at the current text character. A start survives when every piece matches
  // at its offset from it.
  uint32_t mask[256];
  for (uint32_t& w : mask) w = 0;
  for (unsigned base = 0; base < m; base += 32) {
    const unsigned len = (m - base) < 32 ? (m - base) : 32;
    uint32_t any_char = 0;
    for (unsigned k = 0; k < len; ++k) {
      uint8_t c = pattern[base + k];
      if (wildcard && c == '?')
        any_char |= 1u << k;
      else
        mask[c] |= 1u << k;
    }
    // The piece of a start t begins at base + t and ends at base + t + len
    // - 1; only those t < starts count. The state never has bits from len on,
    // so its bit len - 1 is the match, gathered 32 starts to a word.
    const uint8_t* p = text + base;
    uint32_t state = 0;
    for (unsigned q = 0; q + 1 < len; ++q) state = ((state << 1) | 1u) & (mask[p[q]] | any_char);
    p += len - 1;
    uint32_t alive = 0;
    for (unsigned t0 = 0; t0 < starts; t0 += 32) {
      const unsigned count = starts - t0 < 32 ? starts - t0 : 32;
      uint32_t piece = 0;
      for (unsigned k = 0; k < count; ++k) {
        state = ((state << 1) | 1u) & (mask[p[t0 + k]] | any_char);
        piece |= (state >> (len - 1)) << k;
      }
      alive |= (out.word[t0 >> 5] &= piece);
    }
    for (unsigned k = 0; k < len; ++k) mask[pattern[base + k]] = 0;
    if (alive == 0) return;
  }
}

namespace {

// ---- The fast walk: two rare bytes of the pattern filter the starts a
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

#if defined(__SSE2__)
// Sixteen starts a block, one bit each.
constexpr unsigned kBlock = 16, kShift = 0;
constexpr uint32_t kFullBlock = 0xFFFFu;
inline unsigned count_starts(uint32_t mask) { return count_bits(mask); }
#else
// SWAR: four starts a 32-bit word, one bit each at the bottom of its byte,
// so one multiplication adds them up.
constexpr unsigned kBlock = 4, kShift = 3;
constexpr uint32_t kFullBlock = 0x01010101u;
inline unsigned count_starts(uint32_t mask) { return (mask * 0x01010101u) >> 24; }
#endif

// The DOS build optimises for size and would call these once a block.
#define KUMEL_HOT __attribute__((always_inline))

inline uint32_t low_bits(unsigned k) { return k >= 32 ? 0xFFFFFFFFu : (1u << k) - 1; }

// What the walk knows of the pattern: the two places it filters on (the same
// place twice when there is one literal place) and whether passing the filter
// is already a match (no more than two literal places).
struct Needle {
  const uint8_t* p;
  unsigned m;
  bool wildcard;
  unsigned o1 = 0, o2 = 0;
  uint8_t c1 = 0, c2 = 0;
  unsigned literals = 0;

  Needle(const uint8_t* pattern, unsigned length, unsigned starts, bool joker)
      : p(pattern), m(length), wildcard(joker) {
    literals = m;
    if (wildcard)
      for (unsigned k = 0; k < m; ++k) literals -= p[k] == '?';
    // The rarest two among the first and the last 8 places (where the
    // patterns that differ from a text mostly differ), all of them when
    // those hold fewer than two literal places. With fewer starts than a
    // block the filter is a plain test: the first and the last place.
    unsigned r1 = 256, r2 = 256;
    if (m <= 16 || (!wildcard && starts < kBlock)) {
      if (m > 16) o1 = 0, o2 = m - 1, r1 = r2 = 0;
      else consider(0, m, r1, r2);
    } else {
      consider(0, 8, r1, r2);
      consider(m - 8, m, r1, r2);
      if ((r1 == 256 && literals >= 1) || (r2 == 256 && literals >= 2)) consider(8, m - 8, r1, r2);
    }
    if (literals == 1) o2 = o1;
    c1 = p[o1];
    c2 = p[o2];
  }
  void consider(unsigned from, unsigned to, unsigned& r1, unsigned& r2) {
    for (unsigned k = from; k < to; ++k) {
      if (wildcard && p[k] == '?') continue;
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

class Walk {
 public:
  Walk(const Needle& needle, const uint8_t* text, unsigned n, unsigned wanted)
      : nd_(needle), t_(text), starts_(n - needle.m + 1), wanted_(wanted), budget_(static_cast<int>(n / 2 + 32)) {
#if defined(__SSE2__)
    v1_ = _mm_set1_epi8(static_cast<char>(nd_.c1));
    v2_ = _mm_set1_epi8(static_cast<char>(nd_.c2));
#else
    w1_ = nd_.c1 * 0x01010101u;
    w2_ = nd_.c2 * 0x01010101u;
#endif
  }

  // Counts the starts from the left or from the right up to the wanted-th;
  // false when the full comparisons ran over their budget (the caller then
  // answers another way, so no input costs more than a bounded amount).
  bool forward() {
    unsigned i = 0;
    // Two blocks a step while no start passes: the common case is one test.
    for (; i + 2 * kBlock <= starts_; i += 2 * kBlock) {
      const uint32_t lo = block(t_ + i), hi = block(t_ + i + kBlock);
      if ((lo | hi) == 0) continue;
      if (lo != 0 && take_forward(lo, i)) return !gave_up_;
      if (hi != 0 && take_forward(hi, i + kBlock)) return !gave_up_;
    }
    for (; i + kBlock <= starts_; i += kBlock) {
      const uint32_t mask = block(t_ + i);
      if (mask != 0 && take_forward(mask, i)) return !gave_up_;
    }
    if (i == starts_) return true;
    if (starts_ >= kBlock) {
      const unsigned base = starts_ - kBlock;  // overlaps starts already seen
      take_forward(block(t_ + base) & ~low_bits((i - base) << kShift), base);
      return !gave_up_;
    }
    for (; i < starts_; ++i)
      if (single(t_ + i) && take_forward(1, i)) break;
    return !gave_up_;
  }

  bool backward() {
    unsigned end = starts_;
    for (; end >= 2 * kBlock; end -= 2 * kBlock) {
      const uint32_t hi = block(t_ + end - kBlock), lo = block(t_ + end - 2 * kBlock);
      if ((lo | hi) == 0) continue;
      if (hi != 0 && take_backward(hi, end - kBlock)) return !gave_up_;
      if (lo != 0 && take_backward(lo, end - 2 * kBlock)) return !gave_up_;
    }
    for (; end >= kBlock; end -= kBlock) {
      const uint32_t mask = block(t_ + end - kBlock);
      if (mask != 0 && take_backward(mask, end - kBlock)) return !gave_up_;
    }
    if (end == 0) return true;
    if (starts_ >= kBlock) {
      take_backward(block(t_) & low_bits(end << kShift), 0);
      return !gave_up_;
    }
    while (end-- > 0)
      if (single(t_ + end) && take_backward(1, end)) break;
    return !gave_up_;
  }

  unsigned seen = 0;  // starts passed, the wanted-th included
  unsigned at = 0;    // the wanted-th start, from 1; 0 when there are fewer

 private:
  KUMEL_HOT uint32_t block(const uint8_t* s) const {
#if defined(__SSE2__)
    __m128i a = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + nd_.o1)), v1_);
    __m128i b = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + nd_.o2)), v2_);
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_and_si128(a, b)));
#else
    uint32_t x, y;
    __builtin_memcpy(&x, s + nd_.o1, 4);
    __builtin_memcpy(&y, s + nd_.o2, 4);
    const uint32_t v = (x ^ w1_) | (y ^ w2_);  // a zero byte where both agree
    return (~(((v & 0x7F7F7F7Fu) + 0x7F7F7F7Fu) | v) & 0x80808080u) >> 7;
#endif
  }
  KUMEL_HOT bool single(const uint8_t* s) const { return s[nd_.o1] == nd_.c1 && s[nd_.o2] == nd_.c2; }

  // The full comparison at start i, charged to the budget by words.
  bool verify(unsigned i) {
    const uint8_t* a = nd_.p;
    const uint8_t* b = t_ + i;
    const unsigned m = nd_.m;
    if (nd_.wildcard) {
      budget_ -= 1 + static_cast<int>(m / 8);
      for (unsigned k = 0; k < m; ++k)
        if (a[k] != b[k] && a[k] != '?') return false;
      return true;
    }
    using Word = uintptr_t;
    constexpr unsigned kW = sizeof(Word);
    if (m < kW) {
      --budget_;
      for (unsigned k = 0; k < m; ++k)
        if (a[k] != b[k]) return false;
      return true;
    }
    // Whole words, the last one overlapping the one before.
    for (unsigned k = 0;; k += kW) {
      if (k > m - kW) k = m - kW;
      Word x, y;
      __builtin_memcpy(&x, a + k, kW);
      __builtin_memcpy(&y, b + k, kW);
      --budget_;
      if (x != y) return false;
      if (k == m - kW) return true;
    }
  }

  // A whole block passing the filter of a long pattern, with more starts to
  // come than it holds, is a text that repeats the pattern (a..a in a..a):
  // comparing would spend the budget on the way to the shift-and anyway.
  bool hopeless(uint32_t mask) const { return mask == kFullBlock && nd_.m >= 32 && wanted_ - seen > kBlock; }

  // One block's starts that passed the filter, base + (bit >> kShift); true
  // when the walk is over (the wanted-th found, or the budget gone).
  KUMEL_HOT bool take_forward(uint32_t mask, unsigned base) {
    if (nd_.filter_is_match()) {
      const unsigned c = count_starts(mask);
      if (seen + c < wanted_) return seen += c, false;
      at = base + (select32(mask, wanted_ - seen - 1) >> kShift) + 1;
      seen = wanted_;
      return true;
    }
    if (hopeless(mask)) return gave_up_ = true;
    while (mask != 0) {
      const unsigned j = static_cast<unsigned>(__builtin_ctz(mask)) >> kShift;
      mask &= mask - 1;
      if (verify(base + j) && ++seen == wanted_) return at = base + j + 1, true;
      if (budget_ < 0) return gave_up_ = true;
    }
    return false;
  }

  KUMEL_HOT bool take_backward(uint32_t mask, unsigned base) {
    if (nd_.filter_is_match()) {
      const unsigned c = count_starts(mask);
      if (seen + c < wanted_) return seen += c, false;
      at = base + (select32(mask, c - (wanted_ - seen)) >> kShift) + 1;
      seen = wanted_;
      return true;
    }
    if (hopeless(mask)) return gave_up_ = true;
    while (mask != 0) {
      const unsigned b = top_bit(mask);
      mask &= ~(1u << b);
      const unsigned j = b >> kShift;
      if (verify(base + j) && ++seen == wanted_) return at = base + j + 1, true;
      if (budget_ < 0) return gave_up_ = true;
    }
    return false;
  }

  const Needle& nd_;
  const uint8_t* t_;
  const unsigned starts_, wanted_;
  int budget_;
  bool gave_up_ = false;
#if defined(__SSE2__)
  __m128i v1_, v2_;
#else
  uint32_t w1_, w2_;
#endif
};

// Every start of an exact pattern, by Knuth-Morris-Pratt: each text
// character is read once and a mismatch falls back along the borders of the
// pattern (its prefixes that are also suffixes), so at most 2(m + n) steps
// whatever the input. Shift-and reads the text once per 32 pattern
// characters; from 33 characters on, two readings or more, this is cheaper.
void exact_occurrences(const uint8_t* p, unsigned m, const uint8_t* t, unsigned n, MatchSet& out) {
  for (uint32_t& w : out.word) w = 0;
  if (m == 0 || m > n) return;
  uint8_t border[255];  // border[k]: length of the longest proper border of p[0..k]
  border[0] = 0;
  for (unsigned k = 1, b = 0; k < m; ++k) {
    while (b > 0 && p[k] != p[b]) b = border[b - 1];
    if (p[k] == p[b]) ++b;
    border[k] = static_cast<uint8_t>(b);
  }
  for (unsigned i = 0, j = 0; i < n; ++i) {
    while (j > 0 && t[i] != p[j]) j = border[j - 1];
    if (t[i] != p[j]) continue;
    if (++j < m) continue;
    const unsigned start = i + 1 - m;
    out.word[start >> 5] |= 1u << (start & 31);
    j = border[m - 1];
  }
}

// The starts when the walk gave up: Knuth-Morris-Pratt for long exact
// patterns, shift-and otherwise (wildcards, or too short to gain).
void all_starts(const uint8_t* pattern, unsigned m, const uint8_t* text, unsigned n, bool wildcard, MatchSet& out) {
  if (!wildcard && m > 32)
    exact_occurrences(pattern, m, text, n, out);
  else
    find_occurrences(pattern, m, text, n, wildcard, out);
}

}  // namespace

unsigned nth_occurrence(const uint8_t* pattern, unsigned m, const uint8_t* text, unsigned n, bool wildcard,
                        bool from_right, unsigned nth) {
  if (m == 0 || m > n || nth == 0) return 0;
  const unsigned starts = n - m + 1;
  if (wildcard && starts <= 2) {
    // A wildcard pattern about as long as the text: its one or two starts
    // compared straight away, with nothing to prepare (the exact search
    // compares them a word at a time below).
    for (unsigned k = 0, seen = 0; k < starts; ++k) {
      const unsigned i = from_right ? starts - 1 - k : k;
      unsigned j = 0;
      while (j < m && (pattern[j] == text[i + j] || pattern[j] == '?')) ++j;
      if (j == m && ++seen == nth) return i + 1;
    }
    return 0;
  }
  const Needle needle(pattern, m, starts, wildcard);
  if (needle.literals == 0) return nth > starts ? 0 : from_right ? starts - nth + 1 : nth;
  Walk walk(needle, text, n, nth);
  if (from_right ? walk.backward() : walk.forward()) return walk.at;
  MatchSet found;
  all_starts(pattern, m, text, n, wildcard, found);
  return from_right ? found.nth_from_right(nth) : found.nth_from_left(nth);
}

unsigned count_occurrences(const uint8_t* pattern, unsigned m, const uint8_t* text, unsigned n, bool wildcard) {
  if (m == 0 || m > n) return 0;
  const Needle needle(pattern, m, n - m + 1, wildcard);
  if (needle.literals == 0) return n - m + 1;
  Walk walk(needle, text, n, 256);  // more than any text has: every start
  if (walk.forward()) return walk.seen;
  MatchSet found;
  all_starts(pattern, m, text, n, wildcard, found);
  return found.count();
}

BYTE POSRL(const ShortString& SUB, const ShortString& STR, BYTE START) {
  unsigned n = START < STR.length() ? START : STR.length();
  if (SUB.empty()) return n == 255 ? 0 : static_cast<BYTE>(n + 1);
  return static_cast<BYTE>(nth_occurrence(SUB.data(), SUB.length(), STR.data(), n, false, true, 1));
}

BYTE POSSTART(const ShortString& SUB, const ShortString& S, BYTE START) {
  unsigned from = START == 0 ? 1 : START;
  if (SUB.empty() || from > S.length()) return 0;
  unsigned at = nth_occurrence(SUB.data(), SUB.length(), S.data() + from - 1, S.length() - from + 1, false, false, 1);
  return static_cast<BYTE>(at == 0 ? 0 : at + from - 1);
}

BYTE CONTA(const ShortString& STR, const ShortString& STRINGA, BYTE START, BOOLEAN B) {
  const uint8_t* part = STRINGA.data();
  unsigned n;
  if (B) {
    unsigned from = START <= 1 ? 1 : START;
    if (from > STRINGA.length()) return 0;
    part += from - 1;
    n = STRINGA.length() - from + 1;
  } else {
    n = START < STRINGA.length() ? START : STRINGA.length();
  }
  return static_cast<BYTE>(count_occurrences(STR.data(), STR.length(), part, n, false));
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
  unsigned at = nth_occurrence(SUB.data(), SUB.length(), STRINGA.data(), STRINGA.length(), false, false, N);
  if (at == 0) return STRINGA;
  return replaced(STRINGA, at, SUB.length(), STR);
}

ShortString SOSTITUISCIRL(BYTE N, const ShortString& SUB, const ShortString& STR, const ShortString& STRINGA) {
  if (N == 0) return STRINGA;
  if (SUB.empty()) return STRINGA.length() == 255 ? STRINGA : concat(STRINGA, STR);
  unsigned at = nth_occurrence(SUB.data(), SUB.length(), STRINGA.data(), STRINGA.length(), false, true, N);
  if (at == 0) return STRINGA;
  return replaced(STRINGA, at, SUB.length(), STR);
}

}  // namespace kumel32
