#include "kumel32/search.h"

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

BYTE POSRL(ShortString SUB, ShortString STR, BYTE START) {
  unsigned n = START < STR.length() ? START : STR.length();
  if (SUB.empty()) return n == 255 ? 0 : static_cast<BYTE>(n + 1);
  MatchSet found;
  find_occurrences(SUB.data(), SUB.length(), STR.data(), n, false, found);
  return static_cast<BYTE>(found.last());
}

BYTE POSSTART(ShortString SUB, ShortString S, BYTE START) {
  unsigned from = START == 0 ? 1 : START;
  if (SUB.empty() || from > S.length()) return 0;
  MatchSet found;
  find_occurrences(SUB.data(), SUB.length(), S.data() + from - 1, S.length() - from + 1, false, found);
  unsigned at = found.first();
  return static_cast<BYTE>(at == 0 ? 0 : at + from - 1);
}

BYTE CONTA(ShortString STR, ShortString STRINGA, BYTE START, BOOLEAN B) {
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
  MatchSet found;
  find_occurrences(STR.data(), STR.length(), part, n, false, found);
  return static_cast<BYTE>(found.count());
}

namespace {

ShortString replace_at(ShortString text, unsigned at, unsigned removed, const ShortString& inserted) {
  delete_range(text, static_cast<int>(at), static_cast<int>(removed));
  insert_at(inserted, text, static_cast<int>(at));
  return text;
}

}  // namespace

ShortString SOSTITUISCILR(BYTE N, ShortString SUB, ShortString STR, ShortString STRINGA) {
  if (N == 0 || SUB.empty()) return STRINGA;
  MatchSet found;
  find_occurrences(SUB.data(), SUB.length(), STRINGA.data(), STRINGA.length(), false, found);
  unsigned at = found.nth_from_left(N);
  if (at == 0) return STRINGA;
  return replace_at(STRINGA, at, SUB.length(), STR);
}

ShortString SOSTITUISCIRL(BYTE N, ShortString SUB, ShortString STR, ShortString STRINGA) {
  if (N == 0) return STRINGA;
  if (SUB.empty()) return STRINGA.length() == 255 ? STRINGA : concat(STRINGA, STR);
  MatchSet found;
  find_occurrences(SUB.data(), SUB.length(), STRINGA.data(), STRINGA.length(), false, found);
  unsigned at = found.nth_from_right(N);
  if (at == 0) return STRINGA;
  return replace_at(STRINGA, at, SUB.length(), STR);
}

}  // namespace kumel32
