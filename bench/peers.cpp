// The library next to the C and C++ peers that do the same job: glibc's
// memmem, strstr, memrchr, memcpy and strspn, std::string_view's find and
// rfind, std::search with the Boyer-Moore-Horspool searcher, std::find_end,
// std::to_chars and std::bitset. Every routine and its peers run on the same
// input, interleaved: each round times a batch of calls of every function of
// a case in turn (the order rotating), and a function's figure is its
// fastest batch over all rounds, so a slow moment of the machine hits every
// function of a case alike and leaves no trace in the ratio.
//
//   kumel32_peers [--quick] [--filter TEXT]
//
// Prints one tab-separated line per case: routine, input, library ns/call,
// the fastest peer that gives the library's answer, its ns/call, their ratio
// (peer / library: 1 or more means the library is at least as fast) and the
// goal for that ratio. A peer whose answer differs is still timed and shown
// with "!" but is never the one the goal is measured against.
#include <algorithm>
#include <bitset>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "kumel32/charset.h"
#include "kumel32/numeric.h"
#include "kumel32/search.h"
#include "kumel32/transforms.h"
#include "kumel32/wildcard.h"

namespace {

using kumel32::BYTE;
using kumel32::ShortString;

template <class T>
inline void keep(const T& value) {
  // The empty asm takes the address of value and declares memory clobbered, so the compiler has to
  // have the result written out in memory at this point, though no instruction is added to the
  // timed loop.
  asm volatile("" : : "r"(&value) : "memory");
}

// What a call gave, reduced to a number so the peers can be checked against
// the library.
unsigned long digest(unsigned long v) { return v; }
unsigned long digest(const ShortString& s) {
  // The length goes into the starting value, so strings of different length start from different
  // states. The products wrap modulo the width of unsigned long, which is well defined for
  // unsigned types.
  unsigned long h = 1469598103934665603ul ^ s.length();
  for (unsigned i = 0; i < s.length(); ++i) h = (h ^ s.data()[i]) * 1099511628211ul;
  return h;
}
// A C string is digested by its characters and not by its address, so the library's buffer and the
// peer's buffer give the same number when they hold the same text.
unsigned long digest(const char* p) { return digest(ShortString(p)); }

// One timed function. PEER_FN captures by copy, so a closure owns its inputs and outlives the loop
// that built it; the [&] lambdas nested in the expressions refer to those copies.
struct Fn {
  std::string name;
  // The loop over reps sits inside the closure, so a batch pays for the indirect call of
  // std::function once and not once per repetition.
  std::function<unsigned long(int)> run;  // `reps` calls; the digest of the last
};

// A function of the table: the expression is evaluated `reps` times.
#define PEER_FN(label, ...)                                      \
  Fn {                                                           \
    label, [=](int reps) mutable {                               \
      unsigned long d = 0;                                       \
      for (int i = 0; i < reps; ++i) {                           \
        auto r = (__VA_ARGS__);                                  \
        keep(r);                                                 \
        if (i == reps - 1) d = digest(r);                        \
      }                                                          \
      return d;                                                  \
    }                                                            \
  }

// One line of the printed table. main lines the functions up with library at index 0 and peers
// from 1 on, and relies on that order.
struct Case {
  std::string routine, input;
  double goal;  // least ratio fastest peer / library
  Fn library;
  std::vector<Fn> peers;
};

constexpr double kSearchGoal = 0.95;  // as fast as the fastest peer, 5% for noise
// With a peer at 10 ns the library may take 15 ns: 10 / 15 is 0.67, just the goal.
constexpr double kShortGoal = 1 / 1.5;  // within 1.5 times the nearest peer

ShortString bytes(const std::string& s) { return ShortString(s.data(), s.size()); }
// Returns an owning copy despite the name; the explicit length keeps the characters whatever their
// values.
std::string view(const ShortString& s) { return std::string(reinterpret_cast<const char*>(s.data()), s.length()); }

// Turns a pointer into a position counted from 1, with 0 for no match: a match at base itself
// gives 1, so 0 stays free.
unsigned long position(const char* found, const char* base) {
  return found == nullptr ? 0 : static_cast<unsigned long>(found - base) + 1;
}
unsigned long position(size_t found) { return found == std::string_view::npos ? 0 : found + 1; }

// The order of the parameters matters: std::search and std::find_end pass the text's element first
// and the pattern's second. A "?" in the pattern matches any character, while a "?" in the text is
// matched only by a "?" in the pattern.
bool joker_equal(char t, char p) { return p == '?' || p == t; }

// STRINGA with SUB's occurrence at `at` (from 1) replaced by STR, cut at 255.
ShortString replace_into(const std::string& text, unsigned long at, size_t m, const std::string& by) {
  // Position 0 means the occurrence was not found, and the text comes back unchanged.
  if (at == 0) return bytes(text);
  ShortString out{ShortString::Unfilled()};
  size_t n = 0;
  auto put = [&](const char* p, size_t k) {
    // n does not exceed 255, so the subtraction cannot wrap; what no longer fits is cut off.
    if (k > 255 - n) k = 255 - n;
    std::memcpy(out.data() + n, p, k);
    n += k;
  };
  put(text.data(), at - 1);
  put(by.data(), by.size());
  // The tail begins after the replaced piece, which must lie wholly inside text or the size would
  // wrap. With at 3, m 2, a one-character by and 255 characters of text: 2 are kept, 1 is put in,
  // 251 follow from index 4, and the result has 254.
  put(text.data() + at - 1 + m, text.size() - (at - 1 + m));
  out.set_length(static_cast<unsigned>(n));
  return out;
}

// ---- The inputs of the searches: 255 characters, patterns of every length.

std::string random_text(unsigned letters, unsigned seed) {
  // The standard fixes the sequence of mt19937 for a given seed, and the plain remainder below
  // avoids the library-dependent distributions, so the texts are the same in every run.
  std::mt19937 rng(seed);
  std::string s;
  for (int i = 0; i < 255; ++i) s.push_back(static_cast<char>('a' + rng() % letters));
  return s;
}

std::string english_text() {
  const std::string words =
      "the quick brown fox jumps over the lazy dog while the rain in spain stays mainly in the plain "
      "and every good boy deserves fruit so we shall fight on the beaches we shall fight on the landing "
      "grounds we shall never surrender to the string that searches itself for the last time today";
  // The sentence has 282 characters. Callers take pieces at 255 - len and count on a text of
  // exactly 255, so words must not become shorter than that.
  return words.substr(0, 255);
}

struct SearchInput {
  std::string name, pattern, text;
};

// The classes of inputs for a pattern length: the worst case of the
// transcriptions (a..ab in a..a), the pattern mirrored, a mismatch one place
// before its end, and a piece near the end of random and English-like texts.
std::vector<SearchInput> search_inputs(unsigned len) {
  const std::string a255(255, 'a');
  std::vector<SearchInput> in;
  // len must be at least 1, or len - 1 wraps. For len 1 the pattern is a lone "b", which the text
  // does not hold.
  in.push_back({"a..ab", std::string(len - 1, 'a') + "b", a255});
  // The two guards keep out repeats: "ba..a" of length 1 would be "b" again, and "a..aba" of
  // length 2 would be "ba" again.
  if (len >= 2) in.push_back({"ba..a", "b" + std::string(len - 1, 'a'), a255});
  if (len >= 3) in.push_back({"a..aba", std::string(len - 2, 'a') + "ba", a255});
  const std::string r2 = random_text(2, 7), r26 = random_text(26, 11), en = english_text();
  // The piece ends a quarter of its length before the end of the text: for len 32 it starts at 215
  // and ends 8 characters early. For len 255 that sum passes 255, so the offset is 0 and the
  // pattern is the whole text. Being cut from the text, it occurs at least once, though a short
  // one may also occur earlier.
  in.push_back({"random 2 letters", r2.substr(len + len / 4 <= 255 ? 255 - len - len / 4 : 0, len), r2});
  // Cut from the very end, so the last possible start matches; a search from the left crosses the
  // whole text unless the piece also occurs earlier.
  in.push_back({"random 26 letters", r26.substr(255 - len, len), r26});
  in.push_back({"English", en.substr(255 - len, len), en});
  return in;
}

// Wildcard inputs: "?" at the start, the end, every second place, everywhere,
// and texts that hold "?".
std::vector<SearchInput> wildcard_inputs(unsigned len) {
  const std::string a255(255, 'a'), r26 = random_text(26, 11), en = english_text();
  std::vector<SearchInput> in;
  // The three variants below start from the tail of the text they are searched in, so each has at
  // least one match. For len 1 all three shrink to a single "?".
  std::string piece = en.substr(255 - len, len);
  std::string start = piece, end = piece, every = piece;
  start[0] = '?';
  end[len - 1] = '?';
  for (unsigned i = 0; i < len; i += 2) every[i] = '?';
  in.push_back({"English, ? first", start, en});
  in.push_back({"English, ? last", end, en});
  in.push_back({"English, ? every second", every, en});
  in.push_back({"all ?", std::string(len, '?'), r26});
  // The guard keeps len - 2 from wrapping. The text has no "b", so this pattern fails at every
  // start.
  if (len >= 2) in.push_back({"a..a?b in a..a", std::string(len - 2, 'a') + "?b", a255});
  std::string jt;
  while (jt.size() < 255) jt += "b?";
  // Units of two overshoot to 256 and are cut back to 255, so the text both starts and ends with
  // "b".
  jt.resize(255);
  std::string jp;
  while (jp.size() < len) jp += "?b";
  // Cut to the exact length, so an odd len ends the pattern in "?" and an even one in "b".
  jp.resize(len);
  in.push_back({"?b?b.. in b?b?..", jp, jt});
  std::string qt = r26;
  // Puts a "?" at 0, 7, 14 and so on up to 252. These count as ordinary text characters, which the
  // pattern's letters do not match.
  for (unsigned i = 0; i < 255; i += 7) qt[i] = '?';
  in.push_back({"random 26 with ?, ? every second", every, qt});
  return in;
}

void add_search_cases(std::vector<Case>& cases) {
  using namespace kumel32;
  // Length 255 equals that of the text and leaves a single possible start; length 1 also brings in
  // memrchr and the replacements with N 255.
  for (unsigned len : {1u, 2u, 4u, 8u, 32u, 129u, 255u}) {
    for (const SearchInput& in : search_inputs(len)) {
      const std::string label = in.name + ", pattern " + std::to_string(len);
      // The inputs exist both as ShortString for the library and as std::string for the peers, so
      // neither side converts them inside the timed expression.
      const ShortString sub = bytes(in.pattern), text = bytes(in.text), by = "b";
      const std::string p = in.pattern, t = in.text, b = "b";
      cases.push_back({"POSSTART", label, kSearchGoal, PEER_FN("library", (unsigned long)POSSTART(sub, text, 1)),
                       {PEER_FN("memmem", position((const char*)memmem(t.data(), t.size(), p.data(), p.size()), t.data())),
                        PEER_FN("strstr", position(std::strstr(t.c_str(), p.c_str()), t.c_str())),
                        PEER_FN("string_view::find", position(std::string_view(t).find(p))),
                        PEER_FN("std::search BMH", position([&] {
                                  // The searcher is built inside the expression, so its skip table
                                  // is part of every timed call.
                                  auto it = std::search(t.begin(), t.end(),
                                                        std::boyer_moore_horspool_searcher(p.begin(), p.end()));
                                  // An iterator at the end becomes npos, which position turns into
                                  // 0, the same answer as the other peers give for no match.
                                  return it == t.end() ? std::string_view::npos : size_t(it - t.begin());
                                }()))}});
      std::vector<Fn> rl = {
          PEER_FN("string_view::rfind", position(std::string_view(t).rfind(p))),
          PEER_FN("std::find_end", position([&] {
                    // find_end gives the last occurrence, which is the first one met when reading
                    // from the right.
                    auto it = std::find_end(t.begin(), t.end(), p.begin(), p.end());
                    return it == t.end() ? std::string_view::npos : size_t(it - t.begin());
                  }()))};
      // memrchr looks for a single byte, so it can stand in only for a pattern of length 1.
      if (len == 1) rl.push_back(PEER_FN("memrchr", position((const char*)memrchr(t.data(), p[0], t.size()), t.data())));
      cases.push_back({"POSRL", label, kSearchGoal, PEER_FN("library", (unsigned long)POSRL(sub, text, 255)), rl});
      cases.push_back({"CONTA", label, kSearchGoal, PEER_FN("library", (unsigned long)CONTA(sub, text, 1, true)),
                       {PEER_FN("memmem loop", [&] {
                          // The search resumes one character after the start of a match, not after
                          // its end, so overlapping occurrences count: "aa" in "aaa" gives 2.
                          unsigned long c = 0;
                          const char* q = t.data();
                          const char* end = q + t.size();
                          while ((q = (const char*)memmem(q, end - q, p.data(), p.size())) != nullptr) ++c, ++q;
                          return c;
                        }()),
                        PEER_FN("string_view::find loop", [&] {
                          unsigned long c = 0;
                          std::string_view v(t);
                          for (size_t at = v.find(p); at != v.npos; at = v.find(p, at + 1)) ++c;
                          return c;
                        }())}});
      for (unsigned n : {1u, 255u}) {
        // A pattern of len characters has 256 - len possible starts in 255 characters, so a 255th
        // occurrence is possible only with length 1.
        if (n == 255 && len != 1) continue;
        const std::string nl = label + ", N " + std::to_string(n);
        cases.push_back({"SOSTITUISCILR", nl, kSearchGoal, PEER_FN("library", SOSTITUISCILR(BYTE(n), sub, by, text)),
                         {PEER_FN("memmem loop", [&] {
                            const char* end = t.data() + t.size();
                            const char* q = (const char*)memmem(t.data(), t.size(), p.data(), p.size());
                            // The first search has already found occurrence 1, so the loop makes
                            // at most n - 1 more, each one character further on. With fewer than n
                            // occurrences q ends as null and the text stays as it is.
                            for (unsigned k = 1; k < n && q != nullptr; ++k)
                              q = (const char*)memmem(q + 1, end - q - 1, p.data(), p.size());
                            return replace_into(t, position(q, t.data()), p.size(), b);
                          }()),
                          PEER_FN("string_view::find loop", [&] {
                            std::string_view v(t);
                            size_t at = v.find(p);
                            for (unsigned k = 1; k < n && at != v.npos; ++k) at = v.find(p, at + 1);
                            return replace_into(t, position(at), p.size(), b);
                          }())}});
        cases.push_back({"SOSTITUISCIRL", nl, kSearchGoal, PEER_FN("library", SOSTITUISCIRL(BYTE(n), sub, by, text)),
                         {PEER_FN("string_view::rfind loop", [&] {
                           std::string_view v(t);
                           size_t at = v.rfind(p);
                           // A match at 0 has nothing to its left. Without that test at - 1 would
                           // wrap to npos, and rfind would start again from the end of the text.
                           for (unsigned k = 1; k < n && at != v.npos; ++k) at = at == 0 ? v.npos : v.rfind(p, at - 1);
                           return replace_into(t, position(at), p.size(), b);
                         }())}});
      }
    }
    for (const SearchInput& in : wildcard_inputs(len)) {
      const std::string label = in.name + ", pattern " + std::to_string(len);
      const ShortString sub = bytes(in.pattern), text = bytes(in.text);
      const std::string p = in.pattern, t = in.text;
      cases.push_back({"POSJOLLY", label, kSearchGoal, PEER_FN("library", (unsigned long)POSJOLLY(sub, text, 1)),
                       {PEER_FN("std::search, ? predicate", position([&] {
                         // The standard searchers compare elements for equality over a hash or
                         // skip table, which a "?" does not fit, so the plain std::search with a
                         // predicate is the peer here.
                         auto it = std::search(t.begin(), t.end(), p.begin(), p.end(), joker_equal);
                         return it == t.end() ? std::string_view::npos : size_t(it - t.begin());
                       }()))}});
      cases.push_back({"POSJOLLYRL", label, kSearchGoal, PEER_FN("library", (unsigned long)POSJOLLYRL(sub, text, 255)),
                       {PEER_FN("std::find_end, ? predicate", position([&] {
                         auto it = std::find_end(t.begin(), t.end(), p.begin(), p.end(), joker_equal);
                         return it == t.end() ? std::string_view::npos : size_t(it - t.begin());
                       }()))}});
    }
  }
}

// ---- The short routines.

ShortString from_view(std::string_view v) {
  ShortString out{ShortString::Unfilled()};
  // There is no cut at 255 here, so the view must already fit a ShortString.
  std::memcpy(out.data(), v.data(), v.size());
  out.set_length(static_cast<unsigned>(v.size()));
  return out;
}

ShortString grouped(int32_t v) {
  // The longest value, -2147483648, takes 11 characters; to_chars writes no terminating NUL, so
  // the end pointer alone gives the length.
  char digits[16];
  char* end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  // The sign is skipped so that n counts digits only and does not shift the groups.
  const char* first = digits + (v < 0 ? 1 : 0);
  unsigned n = static_cast<unsigned>(end - first);
  ShortString out{ShortString::Unfilled()};
  if (v < 0) out.push_back('-');
  for (unsigned i = 0; i < n; ++i) {
    // A point goes in wherever a multiple of three digits remains. For 1234567, n is 7 and points
    // fall before i = 1 and i = 4, giving 1.234.567. The test on i keeps 123 from becoming .123.
    if (i != 0 && (n - i) % 3 == 0) out.push_back('.');
    out.push_back(static_cast<uint8_t>(first[i]));
  }
  return out;
}

// The members of s once, in their order, marked in seen.
unsigned singles(const ShortString& s, std::bitset<256>& seen, uint8_t* out) {
  // seen must come in empty, as a character already marked is taken for a repeat; out then
  // receives one entry per distinct character.
  unsigned n = 0;
  for (unsigned i = 0; i < s.length(); ++i)
    if (!seen[s.data()[i]]) seen.set(s.data()[i]), out[n++] = s.data()[i];
  return n;
}

ShortString bitset_union(const ShortString& a, const ShortString& b) {
  std::bitset<256> sa, sb;
  uint8_t ua[256], ub[256];
  unsigned na = singles(a, sa, ua), nb = singles(b, sb, ub);
  // The limit is tested on the sum of both counts, before shared characters are taken out: 128 and
  // 127 pass, while two equal sets of 128 give the empty string. It also keeps out within 255.
  if (na + nb >= 256) return ShortString();
  ShortString out(ua, na);
  // ub holds no repeats, so testing against the set of a is enough.
  for (unsigned i = 0; i < nb; ++i)
    if (!sa[ub[i]]) out.push_back(ub[i]);
  return out;
}

ShortString bitset_intersection(const ShortString& a, const ShortString& b) {
  std::bitset<256> sa, sb;
  uint8_t ua[256], ub[256];
  unsigned na = singles(a, sa, ua), nb = singles(b, sb, ub);
  // The shorter list is walked and tested against the other string's set, so the result follows
  // the order of the shorter one: "abc" and "cb" give "cb". On equal counts the order is that of
  // a.
  const uint8_t* small = na <= nb ? ua : ub;
  const std::bitset<256>& other = na <= nb ? sb : sa;
  ShortString out{ShortString::Unfilled()};
  for (unsigned i = 0, k = na <= nb ? na : nb; i < k; ++i)
    if (other[small[i]]) out.push_back(small[i]);
  return out;
}

// Removes from s every character found in c; repeats of the others stay. "aeiou" taken from "the
// queue" leaves "th q".
ShortString bitset_freechar(const ShortString& c, const ShortString& s) {
  std::bitset<256> gone;
  for (unsigned i = 0; i < c.length(); ++i) gone.set(c.data()[i]);
  ShortString out{ShortString::Unfilled()};
  unsigned n = 0;
  for (unsigned i = 0; i < s.length(); ++i)
    if (!gone[s.data()[i]]) out.data()[n++] = s.data()[i];
  out.set_length(n);
  return out;
}

// Holds 255 characters and the NUL. It is one global buffer that every call overwrites, so a
// result has to be digested before the next call.
char pchar_peer[256];

void add_short_cases(std::vector<Case>& cases) {
  using namespace kumel32;
  std::string all;
  // Byte 0 is left out, so the 255 characters are all different and none of them ends a C string
  // early.
  for (int i = 1; i <= 255; ++i) all.push_back(static_cast<char>(i));
  const ShortString full = bytes(all), blanks = bytes(std::string(255, ' ')), a255 = bytes(std::string(255, 'a'));
  const std::string blanks_c(255, ' ');
  // The halves share no character and have 255 together, the largest total that bitset_union
  // accepts.
  const ShortString low = bytes(all.substr(0, 128)), high = bytes(all.substr(128, 127));
  std::string back_s(all.rbegin(), all.rend());
  const ShortString backwards = bytes(back_s);
  const std::string en = english_text();
  const ShortString english = bytes(en);

  cases.push_back({"STRINGTOPCHAR", "255 characters", kShortGoal, PEER_FN("library", (const char*)STRINGTOPCHAR(full)),
                   {PEER_FN("memcpy + NUL", [&] {
                     std::memcpy(pchar_peer, full.data(), full.length());
                     pchar_peer[full.length()] = 0;
                     return (const char*)pchar_peer;
                   }())}});
  cases.push_back({"COPYRL", "255 characters, START 255, COUNT 255", kShortGoal,
                   PEER_FN("library", COPYRL(full, 255, 255)),
                   {PEER_FN("memcpy", from_view(std::string_view((const char*)full.data(), 255)))}});
  // The blanks make the trimming routines drop everything; the English text starts with "the" and
  // ends with "its", so nothing is dropped and the whole string is copied.
  for (const auto& [what, s] : {std::pair<std::string, ShortString>{"255 blanks", blanks}, {"English (no blanks at the ends)", english}}) {
    const std::string c = view(s);
    cases.push_back({"NOSPACEL", what, kShortGoal, PEER_FN("library", NOSPACEL(s)),
                     {PEER_FN("strspn + memcpy", [&] {
                       // For 255 blanks k is 255, and substr at exactly the size is valid and
                       // gives an empty view.
                       size_t k = std::strspn(c.c_str(), " \t");
                       return from_view(std::string_view(c).substr(k));
                     }())}});
    cases.push_back({"NOSPACER", what, kShortGoal, PEER_FN("library", NOSPACER(s)),
                     {PEER_FN("find_last_not_of + memcpy", [&] {
                       // k is the index of the last character to keep, so k + 1 is the length;
                       // npos means nothing but blanks and tabs, and keeps none.
                       size_t k = std::string_view(c).find_last_not_of(" \t");
                       return from_view(std::string_view(c).substr(0, k == std::string_view::npos ? 0 : k + 1));
                     }())}});
  }
  cases.push_back({"FREVERSE", "255 characters", kShortGoal, PEER_FN("library", FREVERSE(full)),
                   {PEER_FN("std::reverse_copy", [&] {
                     ShortString out{ShortString::Unfilled()};
                     std::reverse_copy(full.data(), full.data() + full.length(), out.data());
                     out.set_length(full.length());
                     return out;
                   }())}});
  // REVERSE works in place, so each repetition starts from a fresh copy; otherwise the result
  // would depend on whether the number of repetitions is odd or even. The peer pays for the same
  // copy.
  cases.push_back({"REVERSE", "255 characters", kShortGoal, PEER_FN("library", [&] {
                     ShortString s = full;
                     REVERSE(s);
                     return s;
                   }()),
                   {PEER_FN("std::reverse", [&] {
                     ShortString s = full;
                     std::reverse(s.data(), s.data() + s.length());
                     return s;
                   }())}});
  // The longest value, which has no positive counterpart in 32 bits, then a single digit, and a
  // number that needs two points.
  for (int32_t v : {INT32_MIN, 7, 1234567}) {
    cases.push_back({"INTTOSTR", std::to_string(v), kShortGoal, PEER_FN("library", INTTOSTR(v)),
                     {PEER_FN("std::to_chars", [&] {
                       ShortString out{ShortString::Unfilled()};
                       char* end = std::to_chars((char*)out.data(), (char*)out.data() + 16, v).ptr;
                       out.set_length(static_cast<unsigned>(end - (char*)out.data()));
                       return out;
                     }())}});
    cases.push_back({"DIM_PUNTO", std::to_string(v), kShortGoal, PEER_FN("library", DIM_PUNTO(v)),
                     {PEER_FN("to_chars + grouping loop", grouped(v))}});
  }
  cases.push_back({"UNION", "128 and 127 different characters", kShortGoal, PEER_FN("library", UNION(low, high)),
                   {PEER_FN("std::bitset loops", bitset_union(low, high))}});
  // The English text already contains "a", so the second string adds nothing, and both strings are
  // full of repeats.
  cases.push_back({"UNION", "English and a..a", kShortGoal, PEER_FN("library", UNION(english, a255)),
                   {PEER_FN("std::bitset loops", bitset_union(english, a255))}});
  cases.push_back({"INTERSECTION", "255 different characters, both ways", kShortGoal,
                   PEER_FN("library", INTERSECTION(full, backwards)),
                   {PEER_FN("std::bitset loops", bitset_intersection(full, backwards))}});
  cases.push_back({"INTERSECTION", "English and 255 different", kShortGoal, PEER_FN("library", INTERSECTION(english, full)),
                   {PEER_FN("std::bitset loops", bitset_intersection(english, full))}});
  cases.push_back({"FREECHAR", "255 characters from 255 characters", kShortGoal, PEER_FN("library", FREECHAR(backwards, full)),
                   {PEER_FN("std::bitset loop", bitset_freechar(backwards, full))}});
  const ShortString vowels = "aeiou";
  cases.push_back({"FREECHAR", "vowels from English", kShortGoal, PEER_FN("library", FREECHAR(vowels, english)),
                   {PEER_FN("std::bitset loop", bitset_freechar(vowels, english))}});
  // Both strings are digested inside the expression, so the time of either side includes two
  // digests of 255 characters besides the copies and the exchange.
  cases.push_back({"EXCHANGESTR", "two strings of 255", kShortGoal, PEER_FN("library", [&] {
                     ShortString x = full, y = a255;
                     EXCHANGESTR(x, y);
                     return digest(x) ^ digest(y);
                   }()),
                   {PEER_FN("std::swap", [&] {
                     ShortString x = full, y = a255;
                     std::swap(x, y);
                     return digest(x) ^ digest(y);
                   }())}});
}

#undef PEER_FN

double now_ns() {
  // steady_clock does not go back when the system time is set, so a difference of two readings is
  // not negative.
  return static_cast<double>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// Calls in a batch so that one batch takes about 20 microseconds.
int batch_size(const Fn& f) {
  int reps = 1;
  for (;;) {
    double t0 = now_ns();
    f.run(reps);
    double t = now_ns() - t0;
    // A function of 100 ns takes 12800 ns at 128 calls and 25600 ns at 256, so 256 is returned.
    // The cap of 2^20 ends the doubling for calls too cheap to measure.
    if (t > 20000 || reps >= (1 << 20)) return reps;
    reps *= 2;
  }
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 41;
  std::string filter;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--quick") rounds = 9;
    else if (a == "--filter" && i + 1 < argc) filter = argv[++i];
    else {
      // --filter as the last argument, with no text after it, also ends up here.
      std::fprintf(stderr, "usage: %s [--quick] [--filter TEXT]\n", argv[0]);
      return 2;
    }
  }
  std::vector<Case> cases;
  add_search_cases(cases);
  add_short_cases(cases);
  for (const Case& c : cases) {
    // The text is looked for in "ROUTINE input" as a plain substring, case included, so POSJOLLY
    // also selects POSJOLLYRL.
    if (!filter.empty() && (c.routine + " " + c.input).find(filter) == std::string::npos) continue;
    // These pointers lead into cases, which must not grow or move while they are in use.
    std::vector<const Fn*> fns = {&c.library};
    for (const Fn& p : c.peers) fns.push_back(&p);
    std::vector<unsigned long> answer;
    std::vector<int> reps;
    // The answers come from a single call each, before any timing; the trial batches that follow
    // also warm up the caches.
    for (const Fn* f : fns) answer.push_back(f->run(1)), reps.push_back(batch_size(*f));
    std::vector<double> best(fns.size(), 1e300);
    for (int r = 0; r < rounds; ++r)
      for (size_t k = 0; k < fns.size(); ++k) {
        // The starting function moves on by one each round. With three functions the order is 0 1
        // 2, then 1 2 0, then 2 0 1, so none keeps the same place in the round.
        size_t i = (k + static_cast<size_t>(r)) % fns.size();
        double t0 = now_ns();
        fns[i]->run(reps[i]);
        // Dividing by the batch size gives the time per call; interruptions can only add time, so
        // the minimum is the least disturbed batch.
        best[i] = std::min(best[i], (now_ns() - t0) / reps[i]);
      }
    // Index 0 is the library itself, so 0 can also mean that no agreeing peer has been found yet.
    size_t fastest = 0;
    std::string others;
    for (size_t i = 1; i < fns.size(); ++i) {
      bool same = answer[i] == answer[0];
      char buf[200];
      // snprintf cuts an entry that does not fit buf instead of writing past it.
      std::snprintf(buf, sizeof buf, "%s%s %.1f", others.empty() ? "" : "; ", (fns[i]->name + (same ? "" : "!")).c_str(),
                    best[i]);
      others += buf;
      if (same && (fastest == 0 || best[i] < best[fastest])) fastest = i;
    }
    // No peer gave the library's answer, so there is no ratio; the dashes keep the number of
    // columns the same as in the other lines.
    if (fastest == 0) {
      std::printf("%s\t%s\t%.1f\t-\t-\t-\t%.2f\t%s\n", c.routine.c_str(), c.input.c_str(), best[0], c.goal, others.c_str());
      continue;
    }
    // The ratio is peer time over library time: 30 ns against 20 ns prints 1.50.
    std::printf("%s\t%s\t%.1f\t%s\t%.1f\t%.2f\t%.2f\t%s\n", c.routine.c_str(), c.input.c_str(), best[0],
                fns[fastest]->name.c_str(), best[fastest], best[fastest] / best[0], c.goal, others.c_str());
    // Output to a pipe or file is buffered in blocks; the flush shows the line while later cases
    // still run.
    std::fflush(stdout);
  }
  return 0;
}
