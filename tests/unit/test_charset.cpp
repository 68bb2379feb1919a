/*
 * Checks the string-as-set routines first against fixed tables, then on random input against a
 * slow second implementation. Each table row runs through both implementations, so the expected
 * answers pin down the oracle too, and the random test can then rely on agreement alone.
 */
#include "kumel32/charset.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "oracles/charset.h"
#include "support.h"

using namespace kumel32;

namespace {

using test_support::str;
using test_support::bytes;

// n different characters from `first` on.
std::string run_of(int first, int n) {
  std::string out;
  // Callers keep first + n at 256 or below, so no byte repeats: run_of(128, 128) ends at 255.
  for (int i = 0; i < n; ++i) out.push_back(char(first + i));
  return out;
}

struct Row {
  std::string a, b, want;
};

TEST(Union, Table) {
  // Repeats inside one operand are dropped before the sizes are added: the doubled 128-character
  // run counts 128, and z makes 129. A sum past 255 gives an empty result: 200 + 56 fails, 200 +
  // 55 passes.
  const Row rows[] = {
      {"abca", "cbd", "abcd"}, {"hello", "world", "helowrd"}, {"", "aa", "a"}, {"", "", ""}, {"aA", "Aa", "aA"},
      // The size test counts shared members twice, before joining.
      {run_of(1, 200), run_of(1, 56), ""}, {run_of(1, 200), run_of(1, 55), run_of(1, 200)},
      {run_of(0, 128), run_of(128, 128), ""}, {run_of(0, 128), run_of(0, 128), ""},
      {run_of(0, 128), run_of(128, 127), run_of(0, 255)}, {run_of(0, 128) + run_of(0, 128), "z", run_of(0, 128)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.a.size()) + " " + r.a.substr(0, 8) + " | " + r.b.substr(0, 8));
    EXPECT_EQ(str(UNION(bytes(r.a), bytes(r.b))), r.want);
    EXPECT_EQ(str(oracle::UNION(bytes(r.a), bytes(r.b))), r.want);
  }
}

TEST(Intersection, Table) {
  // The order comes from the operand with fewer distinct characters, the first on a tie: hello has
  // 4 against 5 in world, giving lo; aaab and ba have 2 each, giving ab.
  const Row rows[] = {
      {"hello", "world", "lo"}, {"abcabc", "cb", "cb"}, {"abcd", "dcb", "dcb"}, {"dcb", "abcd", "dcb"},
      {"abc", "cba", "abc"},    {"cba", "abc", "cba"},  {"xyz", "abc", ""},     {"", "abc", ""},
      {"aaab", "ba", "ab"},     {"Aa", "a", "a"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.a + " | " + r.b);
    EXPECT_EQ(str(INTERSECTION(bytes(r.a), bytes(r.b))), r.want);
    EXPECT_EQ(str(oracle::INTERSECTION(bytes(r.a), bytes(r.b))), r.want);
  }
}

TEST(Freechar, Table) {
  // Here a lists the characters to drop from b; the rest keep their order and repeats.
  const Row rows[] = {
      {"ab", "abcabc", "cc"}, {"aa", "banana", "bnn"}, {"", "abc", "abc"}, {"xyz", "", ""},
      {std::string(1, '\0'), std::string("a\0b\0\0c", 6), "abc"}, {"A", "aAa", "aa"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.a + " | " + r.b);
    EXPECT_EQ(str(FREECHAR(bytes(r.a), bytes(r.b))), r.want);
    EXPECT_EQ(str(oracle::FREECHAR(bytes(r.a), bytes(r.b))), r.want);
  }
}

TEST(Exchangestr, SwapsAndSameVariable) {
  ShortString a = "first", b = bytes(std::string(255, 'z'));
  EXCHANGESTR(a, b);
  EXPECT_EQ(str(a), std::string(255, 'z'));
  EXPECT_EQ(str(b), "first");
  EXCHANGESTR(b, b);
  EXPECT_EQ(str(b), "first");
}

// Random strings over small and full alphabets, every length: the library
// agrees with the literal algorithms, and results are sets of at most 255.
TEST(Charset, AgreesWithTheLiteralAlgorithmsOnArbitraryInput) {
  std::mt19937 rng(8);
  for (int round = 0; round < 600; ++round) {
    // Small alphabets force repeats and shared members, but two sets of at most 20 cannot pass 255
    // together; only the full range can reach the oversize case.
    int range = (round % 3 == 0) ? 256 : 1 + rng() % 20;
    std::string a(rng() % 256, '\0'), b(rng() % 256, '\0');
    for (char& c : a) c = char(rng() % range);
    for (char& c : b) c = char(rng() % range);
    ShortString x = bytes(a), y = bytes(b);
    ShortString u = UNION(x, y), i = INTERSECTION(x, y), f = FREECHAR(x, y);
    ASSERT_EQ(u, oracle::UNION(x, y));
    ASSERT_EQ(i, oracle::INTERSECTION(x, y));
    ASSERT_EQ(f, oracle::FREECHAR(x, y));
    ASSERT_EQ(FREECHAR(y, x), oracle::FREECHAR(y, x));
    bool seen[256] = {};
    for (int k = 1; k <= u.length(); ++k) {
      ASSERT_FALSE(seen[u[k]]);
      seen[u[k]] = true;
    }
  }
}

}  // namespace
