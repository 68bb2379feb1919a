/*
 * Checks POSJOLLY and POSJOLLYRL, which search for a pattern where "?" stands for any character,
 * from the left and from the right. Fixed rows pin the edge cases for the library and for the
 * oracle alike. After that the two are compared on all small inputs, on random texts and, for
 * POSJOLLY, on nearly periodic ones. The last test needs no oracle and checks reported positions
 * against the meaning of "?" itself. Positions count from 1 and 0 means no match.
 */
#include "kumel32/wildcard.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "kumel32/search.h"
#include "oracles/wildcard.h"
#include "support.h"

using namespace kumel32;

namespace {

using test_support::bytes;

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Shared by both tables. start is narrowed to a BYTE at the call, so rows must keep it between 0
// and 255.
struct Row {
  const char* what;
  std::string sub, str;
  int start, want;
};

// The result is not always the leftmost match. "?b" in "aab?b" gives 4 although "ab" at 2 fits as
// well: the attempt at 1 paints a "?" there, the text reads "?ab?b", and the pattern stands
// literally at 4. A rewrite that simply returns the first fitting place fails this row and the two
// about matches further on.
TEST(Posjolly, WorkedExamplesAndEdges) {
  const Row rows[] = {
      {"first attempts paint past the match", "a?c", "xxabcxadc", 1, 3},
      {"from START 4", "a?c", "xxabcxadc", 4, 7},
      {"no ? is POSSTART", "abc", "xxabcabc", 1, 3},
      {"? in the text: later match first", "?b", "aab?b", 1, 4},
      {"only ?", "??", "abc", 2, 2},
      {"? at 1", "?", "abc", 1, 1},
      {"* is literal", "*", "a*b", 1, 2},
      {"longer than the text", "a?", "a", 1, 0},
      {"empty text", "a", "", 1, 0},
      {"empty SUB", "", "abc", 1, 0},
      {"START past the end", "?", "abc", 4, 0},
      {"START 0 searches as 1", "a", "abc", 0, 1},
      {"START 0 keeps positions", "?c", "abc", 0, 2},
      {"? matches ? in the text", "a?", "a?", 1, 1},
      {"case matters", "A?", "xa?", 1, 0},
      {"found beyond the painted places", "?a", "aba?a", 1, 4},
      {"a later attempt finds a match further on", "?b?", "aaabb?", 1, 4},
      {"255 characters, match at the end", "b?", std::string(253, 'a') + "bc", 1, 254},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(POSJOLLY(bytes(r.sub), bytes(r.str), BYTE(r.start)), r.want);
    // Checking the oracle against the same rows keeps it from sharing an error with the library
    // unnoticed.
    EXPECT_EQ(oracle::POSJOLLY(bytes(r.sub), bytes(r.str), BYTE(r.start)), r.want);
  }
}

// START limits the part searched to the first START characters, and the whole match must lie
// inside it: "a?c" in "xxabcxadc" gives 7 for the whole text, 3 within 8 characters and 0 within
// 4. An empty pattern gives the place just after the part, so "abc" gives 4; after 255 characters
// that would be 256, which a BYTE cannot hold, and the row expects 0.
TEST(PosjollyRL, WorkedExamplesAndEdges) {
  const Row rows[] = {
      {"whole text", "a?c", "xxabcxadc", 255, 7},
      {"first 8", "a?c", "xxabcxadc", 8, 3},
      {"first 4: none", "a?c", "xxabcxadc", 4, 0},
      {"only ?", "??", "abc", 2, 1},
      {"? in the text", "?b", "aab?b", 255, 4},
      {"? last", "?", "abc", 255, 3},
      {"? within 2", "?", "abc", 2, 2},
      {"longer than the part", "x?", "x", 255, 0},
      {"127 times ab", "ab", repeat("ab", 127), 255, 253},
      {"empty text", "a", "", 255, 0},
      {"START 0", "a", "abc", 0, 0},
      {"no ? is POSRL", "ab", "abcab", 4, 1},
      {"empty SUB: past the part", "", "abc", 255, 4},
      {"empty SUB within 2", "", "abc", 2, 3},
      {"empty SUB, empty text", "", "", 9, 1},
      {"empty SUB over 255: no position", "", std::string(255, 'a'), 255, 0},
      {"empty SUB over 254 of 255", "", std::string(255, 'a'), 254, 255},
      {"no match in 255", "b?", std::string(255, 'a'), 255, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(POSJOLLYRL(bytes(r.sub), bytes(r.str), BYTE(r.start)), r.want);
    EXPECT_EQ(oracle::POSJOLLYRL(bytes(r.sub), bytes(r.str), BYTE(r.start)), r.want);
  }
}

// Without "?" in the pattern both give what their exact counterparts give.
TEST(Wildcard, PatternWithoutJokerIsTheExactSearch) {
  std::mt19937 rng(7);
  for (int i = 0; i < 300; ++i) {
    std::string s, sub;
    int n = rng() % 40, m = 1 + rng() % 4;
    // The text may contain "?" while the pattern may not. A "?" in the text is an ordinary
    // character and must not match an a or b of the pattern.
    for (int k = 0; k < n; ++k) s.push_back("ab?"[rng() % 3]);
    for (int k = 0; k < m; ++k) sub.push_back("ab"[rng() % 2]);
    // Reaches 44 while texts end at 39 characters, so starts past the end are included.
    BYTE start = BYTE(rng() % 45);
    SCOPED_TRACE(sub + " in " + s + " from " + std::to_string(start));
    EXPECT_EQ(POSJOLLY(bytes(sub), bytes(s), start), POSSTART(bytes(sub), bytes(s), start));
    EXPECT_EQ(POSJOLLYRL(bytes(sub), bytes(s), start), POSRL(bytes(sub), bytes(s), start));
  }
}

// Every text over {a, b, ?} up to 6 characters, every pattern up to 3, every
// START: the library and the literal passes agree.
TEST(Wildcard, AgreesWithThePassesOnEverySmallCase) {
  // Builds the strings in order of length by extending the list while walking it: "" adds three
  // strings, and each of those adds three more. The walk has to use an index, because push_back
  // may move the elements and invalidate iterators.
  auto all = [](int max_len) {
    std::vector<std::string> out{""};
    for (size_t i = 0; i < out.size(); ++i)
      if (int(out[i].size()) < max_len)
        for (char c : std::string("ab?")) out.push_back(out[i] + c);
    return out;
  };
  // Gives 1093 texts and 40 patterns, few enough to try every pair with every start from 0 to one
  // past the end.
  const auto texts = all(6), patterns = all(3);
  for (const std::string& s : texts)
    for (const std::string& sub : patterns)
      for (int start = 0; start <= int(s.size()) + 1; ++start) {
        ShortString a = bytes(sub), b = bytes(s);
        if (POSJOLLY(a, b, BYTE(start)) != oracle::POSJOLLY(a, b, BYTE(start)) ||
            POSJOLLYRL(a, b, BYTE(start)) != oracle::POSJOLLYRL(a, b, BYTE(start))) {
          ADD_FAILURE() << sub << " in " << s << " from " << start << ": " << int(POSJOLLY(a, b, BYTE(start)))
                        << "/" << int(oracle::POSJOLLY(a, b, BYTE(start))) << " rl "
                        << int(POSJOLLYRL(a, b, BYTE(start))) << "/" << int(oracle::POSJOLLYRL(a, b, BYTE(start)));
          // Stops at the first difference, since one fault could otherwise report thousands of
          // cases.
          return;
        }
      }
}

// Random texts of every length to 255 over small alphabets with "?" on both
// sides in every density: patterns drawn at random, repeating, or cut from the
// text with "?" put in, since these are where the painted attempts find
// matches further on (at every distance, also past 32 and past the paint).
TEST(Wildcard, AgreesWithThePassesOnRandomStrings) {
  std::mt19937 rng(20261222);
  // Gives "?" in about joker_percent of the draws and otherwise a letter of abc.
  auto pick = [&](const std::string& abc, int joker_percent) {
    return int(rng() % 100) < joker_percent ? '?' : abc[rng() % abc.size()];
  };
  int compared = 0;
  for (int round = 0; round < 2500; ++round) {
    // One or two letters only, so that partial matches are frequent; with a larger alphabet most
    // attempts would fail on the first character.
    const std::string abc = rng() % 2 ? "ab" : "a";
    const int text_jokers = rng() % 100, pattern_jokers = rng() % 100;
    // Two thirds of the texts can have any length up to 255 and the rest stay below 12, where the
    // edges lie close together.
    const int n = rng() % 3 ? int(rng() % 256) : int(rng() % 12);
    std::string s;
    if (rng() % 4 == 0) {
      std::string unit;
      for (int k = 1 + rng() % 6; k > 0; --k) unit.push_back(pick(abc, text_jokers));
      for (int k = 0; k < n; ++k) s.push_back(unit[k % unit.size()]);
    } else {
      for (int k = 0; k < n; ++k) s.push_back(pick(abc, text_jokers));
    }
    // In a third of the rounds the pattern can be up to one character longer than the text, which
    // must give no match. The cap of 255 keeps it within what a ShortString holds.
    const int m = std::min(255, rng() % 3 == 0 ? int(rng() % (n + 2)) : int(rng() % 12));
    std::string sub;
    const int kind = rng() % 4;
    // Needs n > 0 because of the remainder by n below. For an empty text the first two kinds fall
    // through to the random pattern.
    if (kind <= 1 && n > 0) {
      // A cut near the end of the text comes out shorter than m and is filled up with a letter,
      // which also yields patterns that almost match.
      sub = s.substr(rng() % n, m);
      while (int(sub.size()) < m) sub.push_back(abc[0]);
      for (char& c : sub)
        if (int(rng() % 100) < pattern_jokers) c = '?';
    } else if (kind == 2) {
      std::string unit;
      for (int k = 1 + rng() % 5; k > 0; --k) unit.push_back(pick(abc, pattern_jokers));
      for (int k = 0; k < m; ++k) sub.push_back(unit[k % unit.size()]);
    } else {
      for (int k = 0; k < m; ++k) sub.push_back(pick(abc, pattern_jokers));
    }
    ShortString a = bytes(sub), b = bytes(s);
    // Both ends of the BYTE range, the normal start 1 and two random places. Short texts also get
    // every start up to one past the end.
    std::vector<int> starts = {0, 1, 255, int(rng() % (n + 2)), int(rng() % (n + 2))};
    if (n < 12)
      for (int st = 2; st <= n + 1; ++st) starts.push_back(st);
    for (int st : starts) {
      ++compared;
      int got = POSJOLLY(a, b, BYTE(st)), want = oracle::POSJOLLY(a, b, BYTE(st));
      int got_rl = POSJOLLYRL(a, b, BYTE(st)), want_rl = oracle::POSJOLLYRL(a, b, BYTE(st));
      if (got != want || got_rl != want_rl) {
        ADD_FAILURE() << "\"" << sub << "\" in \"" << s << "\" from " << st << ": POSJOLLY " << got << " want "
                      << want << ", POSJOLLYRL " << got_rl << " want " << want_rl;
        return;
      }
    }
  }
  // Each round adds at least five starts, 12500 in all, so a count below the limit means that
  // rounds were skipped.
  EXPECT_GT(compared, 10000);
}

// Texts of 255 that repeat a short unit with a dozen characters changed,
// patterns that repeat one of every length: the attempts that paint find
// matches further on at many starts, past the first few comparisons and
// past the first shifts tested one by one, and the changed characters make
// the starts that would do so but do not match.
TEST(Wildcard, AgreesWithThePassesOnNearlyPeriodicStrings) {
  std::mt19937 rng(7);
  // Repeats unit and cuts it at n characters, which need not be a whole number of repeats: "ab?"
  // at 5 gives "ab?ab".
  auto cycle = [](const std::string& unit, int n) {
    std::string s;
    for (int k = 0; k < n; ++k) s.push_back(unit[k % unit.size()]);
    return s;
  };
  for (const char* text_unit : {"b?", "ab?", "a?", "a??", "?ab", "a?b?"})
    for (const char* pattern_unit : {"?b", "b?", "?a", "a?b", "??b", "?b?a"}) {
      std::string s = cycle(text_unit, 255);
      // Draws twelve places at random. A place can come up twice or receive the character it
      // already has, so twelve is the most that can change.
      for (int k = 0; k < 12; ++k) s[rng() % 255] = "ab?"[rng() % 3];
      const ShortString b = bytes(s);
      for (int m = 1; m <= 255; ++m)
        for (int start : {1, 4}) {
          const std::string sub = cycle(pattern_unit, m);
          const ShortString a = bytes(sub);
          const int got = POSJOLLY(a, b, BYTE(start)), want = oracle::POSJOLLY(a, b, BYTE(start));
          if (got != want) {
            ADD_FAILURE() << "\"" << sub << "\" in \"" << s << "\" from " << start << ": " << got << " want " << want;
            return;
          }
        }
    }
}

// Random bytes of every kind, every length: no fault, results inside the
// text and a real wildcard match wherever one is reported.
TEST(Wildcard, ArbitraryInputStaysInBounds) {
  std::mt19937 rng(99);
  for (int round = 0; round < 3000; ++round) {
    // Odd rounds allow patterns of up to 255 characters and even ones only up to 7, since long
    // random patterns seldom match and would leave the checks below with nothing to do.
    std::string s(rng() % 256, '\0'), sub(rng() % (round % 2 ? 256 : 8), '\0');
    for (char& c : s) c = char(rng() % 4 == 0 ? '?' : rng());
    for (char& c : sub) c = char(rng() % 2 == 0 ? '?' : rng());
    BYTE start = BYTE(rng());
    ShortString a = bytes(sub), b = bytes(s);
    int got = POSJOLLY(a, b, start), rl = POSJOLLYRL(a, b, start);
    // Decides by the definition whether the pattern fits at p. Only a "?" in the pattern matches
    // freely, and p - 1 turns the position into an index from 0.
    auto matches_at = [&](int p) {
      if (p < 1 || p + int(sub.size()) - 1 > int(s.size())) return false;
      for (size_t k = 0; k < sub.size(); ++k)
        if (sub[k] != '?' && sub[k] != s[p - 1 + k]) return false;
      return true;
    };
    // Checks only positions that were reported. A match that was missed, or one that is not the
    // leftmost, does not fail here; the comparisons with the oracle cover those.
    if (got != 0) {
      EXPECT_TRUE(matches_at(got) && got >= start) << round;
    }
    // An empty pattern is left out because from the right it gives the place after the part
    // searched, which lies beyond start.
    if (rl != 0 && !sub.empty()) {
      EXPECT_TRUE(matches_at(rl) && rl + int(sub.size()) - 1 <= start) << round;
    }
  }
}

}  // namespace
