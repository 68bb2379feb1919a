/*
 * Checks the string helpers for case, deletion on a copy, removal of repeated characters and
 * splitting at a separator, together with MIN and MAX. The splitting tests share one table, run
 * once with separate variables and once with the input variable also receiving the head. The rest
 * build their own data, with bytes making a ShortString from a std::string and str turning it
 * back.
 */
#include "kumel32/strings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support.h"

using namespace kumel32;

namespace {

using test_support::str;
using test_support::bytes;

// Bytes from 0x80 up must pass unchanged in both directions, so accented letters of a code page
// are not converted.
TEST(Case, UpperAndLowerTouchOnlyAsciiLetters) {
  EXPECT_EQ(str(UPSTR("on/a219 Ab\x85\x8A\x81z")), "ON/A219 AB\x85\x8A\x81Z");
  EXPECT_EQ(str(UPSTR("")), "");
  EXPECT_EQ(str(LOWSTR("ON/A219 \x8E\x90zZ")), "on/a219 \x8E\x90zz");
  for (int c = 0; c < 256; ++c) EXPECT_EQ(LOWCASE(CHAR(c)), (c >= 'A' && c <= 'Z') ? c + 32 : c) << c;
}

// Positions below 1 use up the count: index -1 with count 3 reaches only position 1 and leaves
// "BCDE". The last check shows that the argument itself keeps its value.
TEST(Fdelete, FollowsTheDeletionRuleOnACopy) {
  struct Row { int index, count; const char* want; };
  const Row rows[] = {{0, 2, "BCDE"}, {-1, 3, "BCDE"}, {2, 10, "A"}, {6, 1, "ABCDE"},
                      {1, 0, "ABCDE"}, {1, -1, "ABCDE"}, {3, 1, "ABDE"}};
  ShortString original = "ABCDE";
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.index) + "," + std::to_string(r.count));
    EXPECT_EQ(str(FDELETE(original, INTEGER(r.index), INTEGER(r.count))), r.want);
  }
  EXPECT_EQ(str(original), "ABCDE");
}

TEST(Single, KeepsFirstOccurrences) {
  struct Row { const char* in; const char* want; };
  const Row rows[] = {{"aaa", "a"}, {"abab", "ab"}, {"", ""}, {"abcba", "abc"}, {"aAaA", "aA"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.in);
    EXPECT_EQ(str(SINGLE(r.in)), r.want);
  }
  std::string all;
  // Starts at 1 because all 256 byte values would not fit in 255 characters.
  for (int c = 1; c < 256; ++c) all.push_back(char(c));
  EXPECT_EQ(str(SINGLE(bytes(all))), all);  // 255 distinct characters
}

// The expected values fit A < B ? A : B for MIN and A <= B ? B : A for MAX. A comparison with NaN
// is false, so MIN then gives B and MAX gives A; swapping the operands or changing < to <= alters
// these results.
TEST(MinMax, EqualGivesSecondNanFollowsTheComparison) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(MIN(1, 2), 1);
  EXPECT_EQ(MIN(2, 1), 1);
  EXPECT_EQ(MAX(1, 2), 2);
  EXPECT_EQ(MAX(2, 1), 2);
  // Equal arguments: both return B, visible with signed zeros.
  EXPECT_TRUE(std::signbit(MIN(0.0, -0.0)));
  // Zero and minus zero compare equal, so only the sign bit shows which argument came back.
  EXPECT_TRUE(std::signbit(MAX(0.0, -0.0)));
  EXPECT_FALSE(std::signbit(MIN(-0.0, 0.0)));
  EXPECT_FALSE(std::signbit(MAX(-0.0, 0.0)));
  EXPECT_EQ(MIN(nan, 3), 3);
  EXPECT_TRUE(std::isnan(MIN(3, nan)));
  EXPECT_TRUE(std::isnan(MAX(nan, 3)));
  EXPECT_EQ(MAX(3, nan), 3);
}

struct SplitRow { const char* str; const char* ins; const char* testa; const char* coda; };
// The cut falls before the first character, from the second one on, that occurs in ins. A leading
// separator therefore stays in the head: "/A219/O4" gives "/A219" and "/O4", and "//" gives "/"
// and "/". ins is a set, so its order and repeats do not matter; without a separator the head is
// the whole text and coda is empty.
const SplitRow kSplitRows[] = {
    {"/A219/O4", "/", "/A219", "/O4"}, {"/O4", "/", "/O4", ""},
    {"ON/A65", "/", "ON", "/A65"},     {"ON/OFF/A1", "/", "ON", "/OFF/A1"},
    {"ON", "/", "ON", ""},             {"/", "/", "/", ""},
    {"//", "/", "/", "/"},             {"//A", "/", "/", "/A"},
    {"A/", "/", "A", "/"},             {"/A65/", "/", "/A65", "/"},
    {"ON//A", "/", "ON", "//A"},       {"", "/", "", ""},
    {"ABC", "", "ABC", ""},            {"A-B/C", "/-", "A", "-B/C"},
    {"\\DOS\\TEMP", "\\", "\\DOS", "\\TEMP"}, {"C:\\DOS\\TEMP", "\\", "C:", "\\DOS\\TEMP"},
    // beyond the worked examples
    {"A-B/C", "-/", "A", "-B/C"},      {"A-B/C", "//-", "A", "-B/C"},
    {"/-x", "-/", "/", "-x"},          {"x", "/", "x", ""},
};

TEST(TestaCoda, WorkedExamples) {
  for (const SplitRow& r : kSplitRows) {
    SCOPED_TRACE(std::string(r.str) + " | " + r.ins);
    // Old contents in both results show that they are replaced even when the new value is empty.
    ShortString testa = "junk", coda = "junk";
    TESTA_CODA(r.str, r.ins, testa, coda);
    EXPECT_EQ(str(testa), r.testa);
    EXPECT_EQ(str(coda), r.coda);
    // The separator stays at the front of coda, so head and coda together restore the input
    // exactly.
    EXPECT_EQ(str(testa) + str(coda), r.str);
  }
}

TEST(TestaCoda, OneVariableAsStringAndHead) {
  for (const SplitRow& r : kSplitRows) {
    SCOPED_TRACE(r.str);
    ShortString var = r.str, coda;
    // The head is written to the variable that holds the input, so coda must still come from the
    // input's old value.
    TESTA_CODA(var, r.ins, var, coda);
    EXPECT_EQ(str(var), r.testa);
    EXPECT_EQ(str(coda), r.coda);
  }
  // The tool's loop: the tokens of an argument, one by one.
  struct Loop { const char* arg; std::vector<std::string> tokens; };
  const Loop loops[] = {{"/A219/O4", {"/A219", "/O4"}}, {"ON/A65", {"ON", "/A65"}},
                        {"ON//A", {"ON", "/", "/A"}},  {"A/", {"A", "/"}}};
  for (const Loop& l : loops) {
    SCOPED_TRACE(l.arg);
    std::vector<std::string> got;
    ShortString testa = l.arg, coda;
    // Ends because a text that is not empty gives a head of at least one character, so coda gets
    // shorter each time. "ON//A" goes to "//A", then "/A", then "".
    while (!testa.empty()) {
      TESTA_CODA(testa, "/", testa, coda);
      got.push_back(str(testa));
      testa = coda;
    }
    EXPECT_EQ(got, l.tokens);
  }
}

TEST(TestaCoda, SeparatorAtPosition255) {
  // The separator is the last character a ShortString can hold, so the scan has to include index
  // 255.
  ShortString s = bytes(std::string(254, 'x') + "/");
  ShortString testa, coda;
  TESTA_CODA(s, "/", testa, coda);
  EXPECT_EQ(str(testa), std::string(254, 'x'));
  EXPECT_EQ(str(coda), "/");

  // A leading separator and a second one at 255.
  s = bytes("/" + std::string(253, 'x') + "/");
  // The first character is passed over as a leading separator, so the head takes it and the 253
  // x's, 254 in all.
  TESTA_CODA(s, "/", testa, coda);
  EXPECT_EQ(testa.length(), 254);
  EXPECT_EQ(str(coda), "/");
}

}  // namespace
