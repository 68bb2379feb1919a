#include "kumel32/wildcard.h"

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

// Where POSJOLLY's attempts stop, as a start in text[0..n) counted from 0;
// -1 for none. m is from 1 to n.
//
// The attempt at start c paints "?" over the text at c + k for every "?"
// place k of the pattern and looks for the pattern from c on. It finds it
// d places further on, at t = c + d, exactly when
//   - the pattern matches the text at t as a wildcard pattern (t is in
//     `matches`), and
//   - no literal place i of the pattern meets paint, i + d is no "?" place
//     (`shift_ok` has bit d), and
//   - every "?" place i of the pattern meets paint (i + d is a "?" place) or
//     a "?" of the text: the set `hard` of "?" places under which the text
//     holds no "?", moved by d, lies within the "?" places.
// For d at least m no paint is met any more: the text must then hold "?"
// under every "?" place. The attempts run c = 0, 1, ... and each takes the
// smallest d, so the result is the t with the smallest c = t - d, the
// smallest such t on a tie; for each t only its largest d matters.
class JollySearch {
 public:
  JollySearch(const uint8_t* pattern, unsigned m, const uint8_t* text, unsigned n) : m_(m), n_(n) {
    for (unsigned i = 0; i < m; ++i)
      if (pattern[i] == kJoker) joker_[i >> 5] |= 1u << (i & 31), any_joker_ = true;
    for (unsigned i = 0; i < n; ++i)
      if (text[i] == kJoker) text_joker_[i >> 5] |= 1u << (i & 31), any_text_joker_ = true;
    for (unsigned w = words_; w-- > 0;)
      if (joker_[w] != 0) {
        last_joker_ = w * 32 + top_bit(joker_[w]);
        break;
      }
  }

  int run(const MatchSet& matches) {
    const unsigned first = matches.first();
    if (first == 0) return -1;
    const unsigned t0 = first - 1;
    // Found by the first attempt with d = 0; without "?" on both sides only
    // d = 0 can succeed.
    if (t0 == 0 || !any_joker_ || !any_text_joker_) return static_cast<int>(t0);
    unsigned best_c = t0, best_t = t0;  // t0 with d = 0; t0 itself may do better
    for (unsigned w0 = t0 >> 5; w0 < 8; ++w0) {
      uint32_t pending = matches.word[w0];
      if (w0 == (t0 >> 5)) pending &= ~((1u << (t0 & 31)) - 1);
      while (pending != 0) {
        const unsigned t = w0 * 32 + static_cast<unsigned>(__builtin_ctz(pending));
        pending &= pending - 1;
        // Only d with t - d < best_c improve: from lo = t - best_c + 1 >= 1.
        int d = largest_shift(t, t - best_c + 1);
        if (d < 0) continue;
        best_c = t - static_cast<unsigned>(d);
        best_t = t;
        if (best_c == 0) return static_cast<int>(t);
      }
    }
    return static_cast<int>(best_t);
  }

 private:
  bool text_joker_at(unsigned i) const { return (text_joker_[i >> 5] >> (i & 31)) & 1u; }

  // The largest d from lo (at least 1) up to t with which the pattern is
  // found at t; -1 for none.
  int largest_shift(unsigned t, unsigned lo) {
    // With d > 0 the last "?" place never meets paint: the text must hold
    // "?" under it.
    if (!text_joker_at(t + last_joker_)) return -1;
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
    prepare_shift_ok();

    // Two exact ways, the cheaper one for this t: 32 candidate d at a time,
    // moving each hard place, or one d at a time over the words of `hard`.
    const unsigned width = hi - lo + 1;
    const unsigned hard_words = hard_count == 0 ? 0 : hard_top / 32 + 1;
    if (hard_count * ((width + 31) / 32) <= width * hard_words) {
      for (unsigned end = hi + 1; end > lo;) {
        const unsigned start = end - lo > 32 ? end - 32 : lo;
        const unsigned span = end - start;
        uint32_t cand = bits_at(shift_ok_, start) & (span == 32 ? 0xFFFFFFFFu : (1u << span) - 1);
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
    for (unsigned d = hi; d >= lo; --d) {
      if (!((shift_ok_[d >> 5] >> (d & 31)) & 1u)) continue;
      uint32_t off = 0;
      for (unsigned w = 0; w < hard_words; ++w) off |= hard[w] & ~bits_at(joker_, w * 32 + d);
      if (off == 0) return static_cast<int>(d);
    }
    return -1;
  }

  // shift_ok for every d below m that a start can use (d <= n - m): at most
  // 128 bits, made the first time a start needs them. Each literal place i
  // rules out, 32 at a time, the d that move it onto a "?" place.
  void prepare_shift_ok() {
    if (shift_ok_ready_) return;
    shift_ok_ready_ = true;
    const unsigned limit = m_ < n_ - m_ + 1 ? m_ : n_ - m_ + 1;
    uint32_t clash[4] = {};
    for (unsigned i = 0; i < m_; ++i) {
      if ((joker_[i >> 5] >> (i & 31)) & 1u) continue;
      // Only i + d below m can land on a "?" place.
      const unsigned reach = m_ - i < limit ? m_ - i : limit;
      for (unsigned k = 0; k * 32 < reach; ++k) clash[k] |= bits_at(joker_, i + k * 32);
    }
    for (unsigned k = 0; k * 32 < limit; ++k) {
      const unsigned left = limit - k * 32;
      shift_ok_[k] = ~clash[k] & (left >= 32 ? 0xFFFFFFFFu : (1u << left) - 1);
    }
    shift_ok_[0] &= ~1u;  // d = 0 is the plain match, never asked for
  }

  const unsigned m_, n_;
  const unsigned words_ = (m_ + 31) / 32;
  // Bit strings with spare zero words for the reads of bits_at past their end.
  uint32_t joker_[16] = {};       // "?" places of the pattern
  uint32_t text_joker_[16] = {};  // "?" places of the text
  uint32_t shift_ok_[6] = {};
  bool any_joker_ = false, any_text_joker_ = false, shift_ok_ready_ = false;
  unsigned last_joker_ = 0;
};

}  // namespace

namespace {

bool matches_at_start(const uint8_t* pattern, unsigned m, const uint8_t* text) {
  for (unsigned k = 0; k < m; ++k)
    if (pattern[k] != text[k] && pattern[k] != kJoker) return false;
  return true;
}

bool holds_joker(const uint8_t* s, unsigned n) {
  for (unsigned i = 0; i < n; ++i)
    if (s[i] == kJoker) return true;
  return false;
}

}  // namespace

BYTE POSJOLLY(const ShortString& SUB, const ShortString& STR, BYTE START) {
  unsigned from = START == 0 ? 1 : START;
  if (from > STR.length()) return 0;
  unsigned n = STR.length() - from + 1;
  if (SUB.empty() || SUB.length() > n) return 0;
  const uint8_t* text = STR.data() + from - 1;
  // Unless "?" stands on both sides, painting changes nothing an attempt
  // finds: the leftmost wildcard match is the answer.
  if (!holds_joker(SUB.data(), SUB.length()) || !holds_joker(text, n)) {
    const unsigned first = nth_occurrence(SUB.data(), SUB.length(), text, n, true, false, 1);
    return static_cast<BYTE>(first == 0 ? 0 : from + first - 1);
  }
  // A match at the first start is what the first attempt finds.
  if (matches_at_start(SUB.data(), SUB.length(), text)) return static_cast<BYTE>(from);
  MatchSet matches;
  find_occurrences(SUB.data(), SUB.length(), text, n, true, matches);
  int t = JollySearch(SUB.data(), SUB.length(), text, n).run(matches);
  return static_cast<BYTE>(t < 0 ? 0 : from + static_cast<unsigned>(t));
}

BYTE POSJOLLYRL(const ShortString& SUB, const ShortString& STR, BYTE START) {
  unsigned n = START < STR.length() ? START : STR.length();
  if (SUB.empty()) return n == 255 ? 0 : static_cast<BYTE>(n + 1);
  return static_cast<BYTE>(nth_occurrence(SUB.data(), SUB.length(), STR.data(), n, true, true, 1));
}

}  // namespace kumel32
