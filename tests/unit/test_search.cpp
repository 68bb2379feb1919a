#include "kumel32/search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "oracles/search.h"
#include "support.h"

using namespace kumel32;

namespace {

using test_support::str;
using test_support::bytes;

struct PosRow {
  std::string sub, text;
  int start, want;
};

TEST(Posrl, Table) {
  const PosRow rows[] = {
      {"ab", "abcab", 255, 4}, {"ab", "abcab", 5, 4}, {"ab", "abcab", 4, 1}, {"ab", "abcab", 0, 0},
      {"aa", "aaa", 255, 2},   {"x", "abc", 255, 0},  {"", "abc", 255, 4},   {"", "abc", 2, 3},
      {"", "", 0, 1},          {"", "", 255, 1},      {"abc", "ab", 255, 0}, {"\\", "C:\\DOS\\X", 255, 7},
      // An empty pattern over 255 characters would be at 256: no position.
      {"", std::string(255, 'a'), 255, 0}, {"", std::string(255, 'a'), 254, 255},
      {"a", std::string(255, 'a'), 255, 255}, {"ab", std::string(254, 'a') + "b", 255, 254},
  };
  for (const PosRow& r : rows) {
    SCOPED_TRACE("\"" + r.sub + "\" in \"" + r.text.substr(0, 20) + "\" START " + std::to_string(r.start));
    EXPECT_EQ(POSRL(bytes(r.sub), bytes(r.text), BYTE(r.start)), r.want);
    EXPECT_EQ(oracle::POSRL(bytes(r.sub), bytes(r.text), BYTE(r.start)), r.want);
  }
}

TEST(Posstart, Table) {
  const PosRow rows[] = {
      {"ab", "abcab", 1, 1}, {"ab", "abcab", 2, 4}, {"ab", "abcab", 4, 4}, {"ab", "abcab", 5, 0},
      {"", "abc", 1, 0},     {"a", "abc", 4, 0},    {"a", "abc", 255, 0},  {"c", "abc", 3, 3},
      // START 0 searches as 1 and keeps the positions of S.
      {"ab", "abcab", 0, 1}, {"b", "abc", 0, 2},
  };
  for (const PosRow& r : rows) {
    SCOPED_TRACE("\"" + r.sub + "\" in \"" + r.text + "\" START " + std::to_string(r.start));
    EXPECT_EQ(POSSTART(bytes(r.sub), bytes(r.text), BYTE(r.start)), r.want);
    EXPECT_EQ(oracle::POSSTART(bytes(r.sub), bytes(r.text), BYTE(r.start)), r.want);
  }
}

TEST(Conta, Table) {
  struct Row {
    std::string pattern, text;
    int start;
    bool b;
    int want;
  };
  const Row rows[] = {
      {".", "a.b.c", 1, true, 2},  {".", "a.b.c", 3, true, 1}, {".", "a.b.c", 3, false, 1},
      {".", "a.b.c", 0, false, 0}, {".", "a.b.c", 9, false, 2}, {".", "a.b.c", 9, true, 0},
      {"aa", "aaaa", 1, true, 3},  {"ab", "aab", 1, true, 1},  {"abc", "a", 1, true, 0},
      {".", "a.b.c", 0, true, 2},  {"", "abc", 1, true, 0},    {".c", "a.b.c", 4, false, 0},
      {"a", std::string(255, 'a'), 1, true, 255},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("\"" + r.pattern + "\" in \"" + r.text.substr(0, 20) + "\" START " + std::to_string(r.start) +
                 (r.b ? " from" : " up to"));
    EXPECT_EQ(CONTA(bytes(r.pattern), bytes(r.text), BYTE(r.start), r.b), r.want);
    EXPECT_EQ(oracle::CONTA(bytes(r.pattern), bytes(r.text), BYTE(r.start), r.b), r.want);
  }
}

struct ReplaceRow {
  int n;
  std::string sub, by, text, want;
};

TEST(Sostituiscilr, Table) {
  const ReplaceRow rows[] = {
      {2, "ab", "xy", "abcabc", "abcxyc"}, {3, "ab", "xy", "abcabc", "abcabc"}, {0, "ab", "xy", "abcab", "abcab"},
      {1, "ab", "", "abcab", "cab"},       {2, "aa", "X", "aaaa", "aXa"},       {2, "a", "b", "aaa", "aba"},
      {1, "", "xy", "abc", "abc"},         {1, "a", "xy", "", ""},
      {1, "a", "bb", std::string(255, 'a'), "bb" + std::string(253, 'a')},
  };
  for (const ReplaceRow& r : rows) {
    SCOPED_TRACE(std::to_string(r.n) + ": " + r.sub + " by " + r.by + " in " + r.text.substr(0, 20));
    EXPECT_EQ(str(SOSTITUISCILR(BYTE(r.n), bytes(r.sub), bytes(r.by), bytes(r.text))), r.want);
    EXPECT_EQ(str(oracle::SOSTITUISCILR(BYTE(r.n), bytes(r.sub), bytes(r.by), bytes(r.text))), r.want);
  }
}

TEST(Sostituiscirl, Table) {
  const ReplaceRow rows[] = {
      {1, "ab", "xy", "abcab", "abcxy"},  {2, "ab", "xy", "abcab", "xycab"}, {2, "ab", "xy", "abcabc", "xycabc"},
      // An empty pattern is found past the end by every count from the
      // right (from the left it is never found): kept, it is the rule.
      {2, "a", "b", "aaa", "aba"},        {2, "ab", "c", "aab", "aab"},      {1, "", "xy", "abc", "abcxy"},
      {2, "", "xy", "abc", "abcxy"},      {1, "", "xy", "", "xy"},           {0, "", "xy", "abc", "abc"},
      {2, "aa", "X", "aaaa", "aXa"},      {3, "aa", "X", "aaaa", "Xaa"},
      {1, "a", "bb", std::string(255, 'a'), std::string(254, 'a') + "b"},
      // An empty pattern past the end of 255 characters: nowhere to put it.
      {1, "", "xy", std::string(255, 'a'), std::string(255, 'a')},
      {1, "", "xy", std::string(254, 'a'), std::string(254, 'a') + "x"},
  };
  for (const ReplaceRow& r : rows) {
    SCOPED_TRACE(std::to_string(r.n) + ": " + r.sub + " by " + r.by + " in " + r.text.substr(0, 20));
    EXPECT_EQ(str(SOSTITUISCIRL(BYTE(r.n), bytes(r.sub), bytes(r.by), bytes(r.text))), r.want);
    EXPECT_EQ(str(oracle::SOSTITUISCIRL(BYTE(r.n), bytes(r.sub), bytes(r.by), bytes(r.text))), r.want);
  }
}

TEST(FindOccurrences, PatternsLongerThanOnePieceOfThirtyTwo) {
  // Occurrences of patterns of 31 to 100 characters, against a direct check.
  std::mt19937 rng(3);
  for (int round = 0; round < 200; ++round) {
    std::string text(200 + rng() % 56, 'a');
    for (char& c : text) c = "aab"[rng() % 3];
    int m = 31 + rng() % 70;
    std::string pattern = text.substr(rng() % (text.size() - m + 1), m);
    if (rng() % 2) pattern[rng() % m] = '?';
    for (bool wildcard : {false, true}) {
      MatchSet got;
      find_occurrences(bytes(pattern).data(), m, bytes(text).data(), text.size(), wildcard, got);
      for (unsigned t = 0; t + m <= text.size(); ++t) {
        bool want = true;
        for (int k = 0; k < m && want; ++k)
          want = pattern[k] == text[t + k] || (wildcard && pattern[k] == '?');
        ASSERT_EQ(got.has(t), want) << "round " << round << " start " << t;
      }
      for (unsigned t = text.size() - m + 1; t < 256; ++t) ASSERT_FALSE(got.has(t));
    }
  }
}

// The walk that stops at the n-th start from either end, on texts that pass
// its filter almost everywhere (so it spends its comparison budget and hands
// over to the set of starts), on sparse ones, and with "?": every n-th and the
// count agree with find_occurrences.
// Each check of the searches runs once with the widest vector code the
// processor has and once with the narrower code every processor has.
template <class Check>
void on_every_lane_width(Check check) {
  for (bool widest : {true, false}) {
    SCOPED_TRACE(widest ? "widest lanes" : "narrower lanes");
    const bool was = use_widest_lanes(widest);
    check();
    use_widest_lanes(was);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

void agrees_with_the_set_of_starts() {
  std::mt19937 rng(5);
  auto random_over = [&](const char* letters, size_t n) {
    std::string s(n, 'a');
    for (char& c : s) c = letters[rng() % std::strlen(letters)];
    return s;
  };
  struct Kind {
    const char* name;
    std::string text;
  };
  std::string abab;
  while (abab.size() < 255) abab += "ab";
  // Fibonacci words: many long borders, the heaviest text for the fallback
  // along borders that long exact patterns take.
  std::string fib = "a", fib_next = "ab";
  while (fib_next.size() < 255) fib = fib_next + fib, std::swap(fib, fib_next);
  // One b every k + 1 characters: a pattern of a's passes the filter at
  // most starts and fails at another place each time, so the walk gives up
  // part way and the fallback answers for the starts left.
  auto runs = [](unsigned k) {
    std::string s;
    while (s.size() < 255) s += std::string(k, 'a') + "b";
    return s.substr(0, 255);
  };
  const Kind kinds[] = {
      {"a..a", std::string(255, 'a')},     {"abab..", abab.substr(0, 255)},
      {"over aab", random_over("aab", 255)}, {"over a-z", random_over("abcdefghijklmnopqrstuvwxyz", 250)},
      {"over a?", random_over("aaa?", 255)}, {"fibonacci", fib_next.substr(0, 255)},
      {"a^16 b a^16 b..", runs(16)},         {"a^40 b a^40 b..", runs(40)},
  };
  for (const Kind& kind : kinds) {
    const std::string& text = kind.text;
    for (unsigned m : {1u, 2u, 3u, 5u, 15u, 16u, 17u, 31u, 33u, 64u, 100u, 120u, 129u, 200u, 255u}) {
      if (m > text.size()) continue;
      std::string pattern = text.substr(rng() % (text.size() - m + 1), m);
      for (int variant = 0; variant < 5; ++variant) {
        if (variant == 1) pattern[rng() % m] = '?';
        if (variant == 2) pattern = std::string(m, 'a');
        if (variant == 3) pattern[m / 2] = 'b';  // a..aba..a: one other byte, far from the ends
        if (variant == 4) {
          // A piece of the text with "?" between its ends: two characters
          // to compare, which the filter alone decides.
          pattern = text.substr(rng() % (text.size() - m + 1), m);
          for (unsigned k = 1; k + 1 < m; ++k) pattern[k] = '?';
        }
        for (bool wildcard : {false, true}) {
          SCOPED_TRACE(std::string(kind.name) + ", pattern of " + std::to_string(m) + " variant " +
                       std::to_string(variant) + (wildcard ? ", wildcard" : ""));
          const ShortString p = bytes(pattern), t = bytes(text);
          MatchSet set;
          find_occurrences(p.data(), m, t.data(), t.length(), wildcard, set);
          const unsigned count = set.count();
          ASSERT_EQ(count_occurrences(p.data(), m, t.data(), t.length(), wildcard), count);
          for (unsigned n = 0; n <= count + 1; ++n) {
            ASSERT_EQ(nth_occurrence(p.data(), m, t.data(), t.length(), wildcard, false, n), set.nth_from_left(n))
                << "n " << n;
            ASSERT_EQ(nth_occurrence(p.data(), m, t.data(), t.length(), wildcard, true, n), set.nth_from_right(n))
                << "n " << n;
          }
        }
      }
    }
  }
}

TEST(NthOccurrence, AgreesWithTheSetOfStartsFromBothEnds) { on_every_lane_width(agrees_with_the_set_of_starts); }

void agrees_with_the_literal_algorithms() {
  std::mt19937 rng(1234);
  const std::string alphabets[] = {"a", "ab", "abc", "a?b"};
  for (int round = 0; round < 4000; ++round) {
    const std::string& abc = alphabets[rng() % 4];
    int n = (round % 4 == 0) ? int(rng() % 256) : int(rng() % 24);
    std::string s, sub, by;
    for (int k = 0; k < n; ++k) s.push_back(abc[rng() % abc.size()]);
    int m = (rng() % 4 == 0) ? int(rng() % (n + 2)) : int(rng() % 4);
    if (n > 0 && rng() % 2) {
      sub = s.substr(rng() % n, m);
    } else {
      for (int k = 0; k < m; ++k) sub.push_back(abc[rng() % abc.size()]);
    }
    int r = rng() % 5 == 0 ? int(rng() % 256) : int(rng() % 4);
    for (int k = 0; k < r; ++k) by.push_back("xy"[rng() % 2]);
    ShortString a = bytes(sub), b = bytes(s), c = bytes(by);
    std::vector<int> starts;
    if (n <= 24) {
      for (int st = 0; st <= n + 1; ++st) starts.push_back(st);
    } else {
      starts = {0, 1, n - 1, n, n + 1, int(rng() % (n + 2)), int(rng() % (n + 2))};
    }
    starts.push_back(255);
    const std::string what = "\"" + sub + "\" in \"" + s + "\"";
    for (int st : starts) {
      if (st > 255 || st < 0) continue;
      BYTE start = BYTE(st);
      ASSERT_EQ(POSRL(a, b, start), oracle::POSRL(a, b, start)) << what << " START " << st;
      ASSERT_EQ(POSSTART(a, b, start), oracle::POSSTART(a, b, start)) << what << " START " << st;
      ASSERT_EQ(CONTA(a, b, start, true), oracle::CONTA(a, b, start, true)) << what << " START " << st;
      ASSERT_EQ(CONTA(a, b, start, false), oracle::CONTA(a, b, start, false)) << what << " START " << st;
    }
    int occurrences = CONTA(a, b, 1, true);
    for (int nth : {0, 1, 2, occurrences - 1, occurrences, occurrences + 1, 255}) {
      if (nth < 0 || nth > 255) continue;
      ASSERT_EQ(SOSTITUISCILR(BYTE(nth), a, c, b), oracle::SOSTITUISCILR(BYTE(nth), a, c, b)) << what << " N " << nth;
      ASSERT_EQ(SOSTITUISCIRL(BYTE(nth), a, c, b), oracle::SOSTITUISCIRL(BYTE(nth), a, c, b)) << what << " N " << nth;
    }
  }
}

// Random texts over small alphabets, every START and every N that matters:
// the library and the literal algorithms agree.
TEST(Search, AgreesWithTheLiteralAlgorithms) { on_every_lane_width(agrees_with_the_literal_algorithms); }

// Random bytes, every length, random START and N: no fault, and every result
// inside its range.
TEST(Search, ArbitraryInputStaysInBounds) {
  std::mt19937 rng(5);
  for (int round = 0; round < 3000; ++round) {
    std::string s(rng() % 256, '\0'), sub(rng() % (round % 3 ? 6 : 256), '\0'), by(rng() % 256, '\0');
    for (char& c : s) c = char(rng() % 3 ? rng() % 3 : rng());
    for (char& c : sub) c = char(rng() % 3 ? rng() % 3 : rng());
    for (char& c : by) c = char(rng());
    ShortString a = bytes(sub), b = bytes(s), c = bytes(by);
    BYTE start = BYTE(rng()), nth = BYTE(rng() % 4 ? rng() % 8 : rng());
    int n = int(s.size()), m = int(sub.size());
    int p = POSRL(a, b, start);
    EXPECT_TRUE(p == 0 || (m == 0 ? p == std::min<int>(start, n) + 1 : p + m - 1 <= std::min<int>(start, n)));
    p = POSSTART(a, b, start);
    EXPECT_TRUE(p == 0 || (p >= start && p + m - 1 <= n));
    EXPECT_LE(CONTA(a, b, start, rng() % 2 == 0), std::max(0, n - m + 1));
    ShortString lr = SOSTITUISCILR(nth, a, c, b), rl = SOSTITUISCIRL(nth, a, c, b);
    EXPECT_LE(lr.length(), 255);
    EXPECT_LE(rl.length(), 255);
    if (nth == 0) {
      EXPECT_EQ(str(lr), s);
    }
  }
}

}  // namespace
