#include "kumel32/wildcard.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kumel32/search.h"

namespace kumel32 {

namespace {

constexpr uint8_t kJoker = '?';

// Bits x .. x + 31 of a bit string kept in words (bit i in word i / 32); the
// caller leaves a zero word after the last one it reads.
inline uint32_t bits_at(const uint32_t* w, unsigned x) {
  const unsigned i = x >> 5, r = x & 31;
  // Two 32-bit shifts where one of 32 would be needed for r = 0; an i386
  // has no cheap 64-bit shift.
  return (w[i] >> r) | ((w[i + 1] << (31 - r)) << 1);
}

#if !defined(__SSE2__)
// The top bit of each byte of x that is not zero (exact: no carry crosses a
// byte).
inline uint32_t nonzero_bytes(uint32_t x) { return (((x & 0x7F7F7F7Fu) + 0x7F7F7F7Fu) | x) & 0x80808080u; }
#endif

// Sets bit i of `bits` for every "?" at s[i], i < n, into words that start
// out zero: 16 bytes a step with SSE2, else 4 in a 32-bit word (a "?" made a
// zero byte, the exact zero-byte test leaving its top bit, one
// multiplication gathering the four top bits into the top of the word).
void mark_jokers(const uint8_t* s, unsigned n, uint32_t* bits) {
  unsigned i = 0;
#if defined(__SSE2__)
  const __m128i joker = _mm_set1_epi8(static_cast<char>(kJoker));
  auto found = [&](unsigned at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, joker)));
  };
  for (; i + 16 <= n; i += 16) bits[i >> 5] |= found(i) << (i & 31);
  // The rest from the last 16 bytes, those seen already shifted out.
  if (i < n && n >= 16) bits[i >> 5] |= (found(n - 16) >> (16 - (n - i))) << (i & 31);
  if (n >= 16) return;
#else
  for (; i + 4 <= n; i += 4) {
    uint32_t x;
    __builtin_memcpy(&x, s + i, 4);
    const uint32_t top = ~nonzero_bytes(x ^ (kJoker * 0x01010101u)) & 0x80808080u;
    bits[i >> 5] |= (((top >> 7) * 0x10204080u) >> 28) << (i & 31);
  }
#endif
  for (; i < n; ++i)
    if (s[i] == kJoker) bits[i >> 5] |= 1u << (i & 31);
}

// Whether s[0..n) holds a "?": the C library's scan on a GNU host, else a
// byte at a time (most texts that hold one hold it early).
bool holds_joker(const uint8_t* s, unsigned n) {
#if KUMEL_SEARCH_LIBC
  return search_detail::places_before(kJoker, s, n) < n;
#else
  for (unsigned k = 0; k < n; ++k)
    if (s[k] == kJoker) return true;
  return false;
#endif
}

// Whether the attempt at the first start finds the pattern at the second:
// the text from there on, "?" painted at the "?" places of the pattern
// counted from the first start, equals the pattern byte for byte.
bool first_attempt_finds_second(const uint8_t* pattern, unsigned m, const uint8_t* text) {
  for (unsigned k = 0; k < m; ++k) {
    const bool painted = k + 1 < m && pattern[k + 1] == kJoker;
    if (pattern[k] != (painted ? kJoker : text[k + 1])) return false;
  }
  return true;
}

// Where POSJOLLY's attempts stop, as a start in text[0..n) counted from 0,
// given t0 (at least 1), the leftmost wildcard match. m is from 1 to n.
//
// The attempt at start c paints "?" over the text at c + k for every "?"
// place k of the pattern and looks for the pattern from c on. It finds it
// d places further on, at t = c + d, exactly when
//   - the pattern matches the text at t as a wildcard pattern, and
//   - no literal place i of the pattern meets paint, i + d is no "?" place
//     (`shift_ok` has bit d), and
//   - every "?" place i of the pattern meets paint (i + d is a "?" place) or
//     a "?" of the text: the set `hard` of "?" places under which the text
//     holds no "?", moved by d, lies within the "?" places.
// For d at least m no paint is met any more: the text must then hold "?"
// under every "?" place. The attempts run c = 0, 1, ... and each takes the
// smallest d, so the result is the t with the smallest c = t - d, the
// smallest such t on a tie; for each t only its largest d matters. t0 with
// d = 0 gives c = t0, so only the starts from t0 on can do better, and with
// d > 0 the last "?" place never meets paint: only the starts with a "?" of
// the text under it are tried.
class JollySearch {
  // Up to this many d for one start are tested one by one.
  static constexpr unsigned kFewShifts = 4;
  static constexpr unsigned kNone = 255;  // no such place
  // Starts tried for each word of the pattern before the set of all starts
  // is made (shift-and reads the text once a word).
  static constexpr unsigned kTriedBeforeMatches = 4;

 public:
  JollySearch(const uint8_t* pattern, unsigned m, const uint8_t* text, unsigned n, unsigned t0)
      : p_(pattern), text_(text), m_(m), n_(n), t0_(t0) {}

  unsigned run() {
    mark_jokers(p_, m_, joker_);
    unsigned w = words_;
    while (w > 0 && joker_[w - 1] == 0) --w;
    if (w == 0) return t0_;  // an exact pattern: painting changes nothing
    last_joker_ = (w - 1) * 32 + top_bit(joker_[w - 1]);
    for (w = words_; w-- > 0;) {
      literal_[w] = ~joker_[w] & low_bits(m_ - w * 32);
      test_budget_ += count_bits(literal_[w]);
      if (literal_[w] != 0) first_literal_ = w * 32 + static_cast<unsigned>(__builtin_ctz(literal_[w]));
    }
    marked_ = t0_ & ~31u;  // no start before t0 reads the text
    unsigned best_c = t0_, best_t = t0_;
    const unsigned last_t = n_ - m_;
    for (unsigned base = t0_; base <= last_t; base += 32) {
      // The starts of this block read the text up to their last place.
      mark_text_to(base + 32 + m_);
      uint32_t pending = bits_at(text_joker_, base + last_joker_) & low_bits(last_t - base + 1);
      if (best_c <= kFewShifts) pending &= first_literal_free(base, best_c);
      while (pending != 0) {
        const unsigned t = base + static_cast<unsigned>(__builtin_ctz(pending));
        pending &= pending - 1;
        if (!may_match(t)) continue;
        // Only d with t - d < best_c improve: from lo = t - best_c + 1 >= 1.
        const int d = largest_shift(t, t - best_c + 1);
        if (d < 0 || !is_match(t)) continue;
        best_c = t - static_cast<unsigned>(d);
        best_t = t;
        if (best_c == 0) return t;
      }
    }
    return best_t;
  }

 private:
  // The starts t of the block from base for which some d from t - w + 1 to
  // t keeps the first literal place off the "?" places, one bit each: what
  // shift_ok needs at the least, for 32 starts at a time (a pattern of period
  // 2 leaves no start here where the text has period 2).
  uint32_t first_literal_free(unsigned base, unsigned w) const {
    if (first_literal_ == kNone) return ~0u;
    uint32_t covered = ~0u;
    for (unsigned e = 0; e < w; ++e) covered &= bits_at(joker_, first_literal_ + base - e);
    return ~covered;
  }

  // Marks the "?" of the text up to `end` (not included), 32 characters a
  // word, where the marks made so far stop.
  void mark_text_to(unsigned end) {
    end = (end + 31) & ~31u;
    if (end > n_) end = n_;
    if (end <= marked_) return;
    mark_jokers(text_ + marked_, end - marked_, text_joker_ + marked_ / 32);
    marked_ = end;
  }

  // False when t is known to be no match: once more starts have been tried
  // than the set of all starts costs, that set is made and tells.
  bool may_match(unsigned t) {
    if (!matches_ready_ && ++tried_ > kTriedBeforeMatches * words_) make_matches();
    return !matches_ready_ || matches_.has(t);
  }

  void make_matches() {
    find_occurrences(p_, m_, text_, n_, true, matches_);
    matches_ready_ = true;
  }

  // Whether the pattern matches at t: compared in place while the
  // comparisons (each charged 16 characters more than it reads at most) cost
  // less than a reading of the text, then from the set of all starts, made
  // once.
  bool is_match(unsigned t) {
    if (t == t0_) return true;
    if (!matches_ready_) {
      if (compare_budget_ >= m_ + 16) {
        compare_budget_ -= m_ + 16;
        return wildcard_matches_at(p_, m_, text_ + t);
      }
      make_matches();
    }
    return matches_.has(t);
  }

  // The largest d from lo (at least 1) up to t with which the pattern is
  // found at t, if it is found there; -1 for none.
  int largest_shift(unsigned t, unsigned lo) {
    // Below m every d must keep the literal places off the paint: the
    // cheapest test first (a periodic pattern rules out most d by it).
    if (t < m_ && !any_shift_ok(lo, t)) return -1;
    uint32_t hard[8];
    unsigned hard_count = 0, hard_top = 0;
    for (unsigned w = 0; w < words_; ++w) {
      hard[w] = joker_[w] & ~bits_at(text_joker_, t + w * 32);
      if (hard[w] != 0) hard_count += count_bits(hard[w]), hard_top = w * 32 + top_bit(hard[w]);
    }
    unsigned hi;
    if (hard_count == 0) {
      if (t >= m_) return static_cast<int>(t);  // beyond the paint: the attempt at 0
      hi = t;
    } else {
      hi = last_joker_ - hard_top;  // hard_top + d must still be a "?" place
      if (hi > t) hi = t;
    }
    if (hi < lo) return -1;

    // Two exact ways, the cheaper one for this t: 32 candidate d at a time,
    // moving each hard place, or one d at a time over the words of `hard`
    // (always for a few d while shift_ok is not made).
    const unsigned width = hi - lo + 1;
    const unsigned hard_words = hard_count == 0 ? 0 : hard_top / 32 + 1;
    if (!shift_ok_ready_ && width <= kFewShifts) return shift_by_shift(lo, hi, hard, hard_words);
    prepare_shift_ok();
    if (hard_count * ((width + 31) / 32) <= width * hard_words) {
      for (unsigned end = hi + 1; end > lo;) {
        const unsigned start = end - lo > 32 ? end - 32 : lo;
        uint32_t cand = bits_at(shift_ok_, start) & low_bits(end - start);
        for (unsigned w = hard_words; w-- > 0 && cand != 0;) {
          uint32_t h = hard[w];
          while (h != 0 && cand != 0) {
            unsigned b = top_bit(h);
            h &= ~(1u << b);
            cand &= bits_at(joker_, w * 32 + b + start);
          }
        }
        if (cand != 0) return static_cast<int>(start + top_bit(cand));
        end = start;
      }
      return -1;
    }
    return shift_by_shift(lo, hi, hard, hard_words);
  }

  // The largest d from lo to hi that passes shift_ok and moves every hard
  // place onto a "?" place, one d at a time; -1 for none.
  int shift_by_shift(unsigned lo, unsigned hi, const uint32_t* hard, unsigned hard_words) {
    for (unsigned d = hi; d >= lo; --d) {
      if (!shift_ok(d)) continue;
      uint32_t off = 0;
      for (unsigned w = 0; w < hard_words; ++w) off |= hard[w] & ~bits_at(joker_, w * 32 + d);
      if (off == 0) return static_cast<int>(d);
    }
    return -1;
  }

  // Whether d (from 1 to n - m) keeps every literal place off the "?"
  // places: from shift_ok once made, else tested a word of literal places
  // at a time while those tests cost less than making it.
  bool shift_ok(unsigned d) {
    if (!shift_ok_ready_) {
      for (unsigned w = 0; w < words_; ++w) {
        --test_budget_;
        if (literal_[w] & bits_at(joker_, w * 32 + d)) return false;
      }
      if (test_budget_ >= 0) return true;
      prepare_shift_ok();
    }
    return d >= m_ || ((shift_ok_[d >> 5] >> (d & 31)) & 1u);
  }

  // Whether some d from lo to hi (1 <= lo, hi below m and n - m) passes
  // shift_ok.
  bool any_shift_ok(unsigned lo, unsigned hi) {
    if (hi < lo) return false;
    if (!shift_ok_ready_ && hi - lo < kFewShifts) {
      for (unsigned d = lo; d <= hi; ++d)
        if (shift_ok(d)) return true;
      return false;
    }
    prepare_shift_ok();
    for (unsigned w = lo >> 5; w <= hi >> 5; ++w) {
      uint32_t bits = shift_ok_[w];
      if (w == lo >> 5) bits &= ~low_bits(lo & 31);
      if (w == hi >> 5) bits &= low_bits((hi & 31) + 1);
      if (bits != 0) return true;
    }
    return false;
  }

  // shift_ok for every d below m that a start can use (d <= n - m): at most
  // 128 bits, made the first time a start needs them. Each literal place i
  // rules out, 32 at a time, the d that move it onto a "?" place.
  void prepare_shift_ok() {
    if (shift_ok_ready_) return;
    shift_ok_ready_ = true;
    const unsigned limit = m_ < n_ - m_ + 1 ? m_ : n_ - m_ + 1;
    uint32_t clash[4] = {};
    for (unsigned w = 0; w < words_; ++w) {
      for (uint32_t literal = literal_[w]; literal != 0; literal &= literal - 1) {
        const unsigned i = w * 32 + static_cast<unsigned>(__builtin_ctz(literal));
        // Only i + d below m can land on a "?" place.
        const unsigned reach = m_ - i < limit ? m_ - i : limit;
        for (unsigned k = 0; k * 32 < reach; ++k) clash[k] |= bits_at(joker_, i + k * 32);
      }
    }
    for (unsigned k = 0; k * 32 < limit; ++k) shift_ok_[k] = ~clash[k] & low_bits(limit - k * 32);
    shift_ok_[0] &= ~1u;  // d = 0 is the plain match, never asked for
  }

  const uint8_t* const p_;
  const uint8_t* const text_;
  const unsigned m_, n_, t0_;
  const unsigned words_ = (m_ + 31) / 32;
  // Bit strings with spare zero words for the reads of bits_at past their end.
  uint32_t joker_[16] = {};       // "?" places of the pattern
  uint32_t text_joker_[16] = {};  // "?" places of the text, from t0's word to marked_
  uint32_t shift_ok_[6] = {};
  uint32_t literal_[8] = {};      // places of the pattern that are not "?"
  unsigned last_joker_ = 0, first_literal_ = kNone, marked_ = 0;
  // Words of single shift tests left before shift_ok is made for all d: about
  // what making it costs.
  int test_budget_ = 32;
  bool shift_ok_ready_ = false, matches_ready_ = false;
  unsigned compare_budget_ = n_, tried_ = 0;
  MatchSet matches_;
};

// POSJOLLY's start in text[0..n) past the first two, as a position from 1
// (0 for none), given whether the second start matches. Apart from the
// callers, which then cost little when one of the first two answers.
__attribute__((noinline)) unsigned later_start(const uint8_t* pattern, unsigned m, const uint8_t* text, unsigned n,
                                               bool second_matches) {
  // Every attempt finds a wildcard match (a painted place meets a "?" of the
  // pattern).
  unsigned first = 2;
  if (!second_matches) {
    // The first two starts compared already, the first wildcard match.
    if (m == n || (first = search_detail::wildcard_past_first_start(pattern, m, text, n, false)) == 0) return 0;
  }
  // Only a pattern with "?" in a text with "?" from that match on can have
  // an attempt before it find the pattern: every start JollySearch tries
  // needs a "?" of the text under its last "?" place. Else that match is
  // the answer. (JollySearch reads the text to its end: POSJOLLY of t? in
  // the first tenth of English text took 160 ns.)
  if (!holds_joker(pattern, m) || !holds_joker(text + first - 1, n - first + 1)) return first;
  return JollySearch(pattern, m, text, n, first - 1).run() + 1;
}

}  // namespace

BYTE POSJOLLY(const ShortString& SUB, const ShortString& STR, BYTE START) {
  unsigned from = START == 0 ? 1 : START;
  if (from > STR.length()) return 0;
  unsigned n = STR.length() - from + 1;
  if (SUB.empty() || SUB.length() > n) return 0;
  const uint8_t* text = STR.data() + from - 1;
  // A match at the first start is what the first attempt finds. The second
  // start is compared before the walk, which costs more to prepare (a text
  // of period 2 holds a match there); with a match there only the first
  // attempt can come first, and its finding it there is one comparison with
  // the painted text.
  const uint8_t* pattern = SUB.data();
  const unsigned m = SUB.length();
  if (wildcard_matches_at(pattern, m, text)) return static_cast<BYTE>(from);
  const bool second_matches = m < n && wildcard_matches_at(pattern, m, text + 1);
  if (second_matches && first_attempt_finds_second(pattern, m, text)) return static_cast<BYTE>(from + 1);
  const unsigned at = later_start(pattern, m, text, n, second_matches);
  return static_cast<BYTE>(at == 0 ? 0 : from + at - 1);
}

BYTE POSJOLLYRL(const ShortString& SUB, const ShortString& STR, BYTE START) {
  const unsigned n = START < STR.length() ? START : STR.length(), m = SUB.length();
  if (m == 0) return n == 255 ? 0 : static_cast<BYTE>(n + 1);
  // Up to four places, the last start is compared here, as POSJOLLY
  // compares its first; a longer pattern's comparison calls one function.
  const uint8_t* text = STR.data();
  if (m > 4) return static_cast<BYTE>(search_detail::wildcard_occurrence(SUB.data(), m, text, n, true));
  if (m > n) return 0;
  if (wildcard_matches_at(SUB.data(), m, text + n - m)) return static_cast<BYTE>(n - m + 1);
  if (m == n) return 0;
  return static_cast<BYTE>(search_detail::wildcard_past_first_start(SUB.data(), m, text, n, true));
}

}  // namespace kumel32
