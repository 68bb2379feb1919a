/*
 * Checks small conversions on strings, numbers and characters: trimming, reversing, copying
 * leftwards, decimal text, C strings, swaps and narrowing. Fixed rows cover the edge cases first.
 * The last test then compares several of the functions with the versions in the oracle namespace
 * on random input from a fixed seed, so a failure repeats on the next run.
 */
#include "kumel32/transforms.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>

#include "oracles/transforms.h"
#include "support.h"

using namespace kumel32;

namespace {

using test_support::str;
using test_support::bytes;

TEST(Trim, BlanksAreSpaceAndTabOnly) {
  struct Row { std::string in, right, left; };
  // The fields are std::string because one row holds a zero byte, at which a plain C string would
  // end. That byte is no blank, so the space before it stays.
  const Row rows[] = {
      {"", "", ""},
      {" \t \t", "", ""},
      {"  a b  ", "  a b", "a b  "},
      {"\ta\t", "\ta", "a\t"},
      {"a\n", "a\n", "a\n"},              // a line feed is no blank
      {"\n a", "\n a", "\n a"},
      {std::string("a \0", 3), std::string("a \0", 3), std::string("a \0", 3)},
      {"x", "x", "x"},
      {std::string(255, ' '), "", ""},
      {std::string(254, ' ') + "z", std::string(254, ' ') + "z", "z"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("\"" + r.in.substr(0, 12) + "\"");
    EXPECT_EQ(str(NOSPACER(bytes(r.in))), r.right);
    EXPECT_EQ(str(NOSPACEL(bytes(r.in))), r.left);
  }
}

// Covers odd and even lengths: in "ABC" the middle character stays in place, in "ABCD" every
// character moves.
TEST(Reverse, AsValueAndInPlace) {
  const char* rows[] = {"", "A", "AB", "ABC", "ABCD", "a b\x85"};
  for (const char* in : rows) {
    SCOPED_TRACE(in);
    std::string want(in);
    std::reverse(want.begin(), want.end());
    EXPECT_EQ(str(FREVERSE(in)), want);
    ShortString var = in;
    REVERSE(var);
    EXPECT_EQ(str(var), want);
  }
  // 255 different characters fill the string completely, so a character lost or doubled at either
  // end would show after the two reversals.
  std::string all;
  for (int c = 1; c < 256; ++c) all.push_back(char(c));
  ShortString var = bytes(all);
  REVERSE(var);
  REVERSE(var);
  EXPECT_EQ(str(var), all);
}

// START is the last position copied and COUNT runs leftwards from it: 4 and 3 take positions 2 to
// 4, "BCD". A COUNT larger than START stops at position 1, so 2 and 5 give "AB". With 1 and -32768
// the sum START - COUNT + 1 would be 32770, above the largest INTEGER used here.
TEST(Copyrl, StretchEndingAtStart) {
  struct Row { int start, count; const char* want; };
  // A START past the end gives "" although positions below it exist: the
  // walk leftwards stops at its first step. Kept, callers rely on the rule.
  const Row rows[] = {
      {4, 3, "BCD"}, {2, 5, "AB"}, {6, 1, "F"}, {7, 3, ""}, {0, 3, ""}, {3, 0, ""},
      {-1, 5, ""},   {6, 6, "ABCDEF"}, {6, 32767, "ABCDEF"}, {1, -32768, ""}, {32767, 1, ""}, {-32768, 32767, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.start) + "," + std::to_string(r.count));
    EXPECT_EQ(str(COPYRL("ABCDEF", INTEGER(r.start), INTEGER(r.count))), r.want);
    // The oracle has to meet the same fixed rows, which ties it to known results before the random
    // test relies on it.
    EXPECT_EQ(str(oracle::COPYRL("ABCDEF", INTEGER(r.start), INTEGER(r.count))), r.want);
  }
}

// INT32_MIN is the difficult row, since its positive counterpart does not fit in 32 bits and the
// digits cannot come from a plain negation.
TEST(Inttostr, Decimal) {
  struct Row { LONGINT in; const char* want; };
  const Row rows[] = {{0, "0"}, {-5, "-5"}, {2147483647, "2147483647"}, {INT32_MIN, "-2147483648"},
                      {10, "10"}, {-100, "-100"}, {7, "7"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.want);
    EXPECT_EQ(str(INTTOSTR(r.in)), r.want);
  }
  std::mt19937 rng(1);
  for (int i = 0; i < 2000; ++i) {
    LONGINT v = LONGINT(rng());
    ASSERT_EQ(str(INTTOSTR(v)), std::to_string(v));
  }
}

// The pointer belongs to the library and its text lasts only until the next call; a caller who
// needs it longer must copy it.
TEST(Stringtopchar, ZeroTerminatedInTheLibrarysBuffer) {
  PCHAR p = STRINGTOPCHAR("HELLO");
  EXPECT_STREQ(p, "HELLO");
  // The next call reuses the buffer: the same pointer, the new text.
  PCHAR q = STRINGTOPCHAR("AB");
  EXPECT_EQ(p, q);
  EXPECT_STREQ(q, "AB");
  EXPECT_STREQ(STRINGTOPCHAR(""), "");
  // The longest string needs 256 bytes of buffer, one of them for the closing zero.
  std::string full(255, 'x');
  p = STRINGTOPCHAR(bytes(full));
  EXPECT_EQ(std::strlen(p), 255u);
  // A zero byte inside ends the text for a reader; the bytes after it are
  // still copied.
  p = STRINGTOPCHAR(bytes(std::string("a\0b", 3)));
  EXPECT_STREQ(p, "a");
  EXPECT_EQ(p[2], 'b');
  EXPECT_EQ(p[3], '\0');
}

// Each swap is also called with one variable as both arguments, which must leave its value alone.
// A swap by exclusive or would turn it into 0.
TEST(Exchange, SwapsAndSameVariable) {
  INTEGER a = -3, b = 7;
  EXCHANGEINTEGER(a, b);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, -3);
  EXCHANGEINTEGER(a, a);
  EXPECT_EQ(a, 7);
  LONGINT la = INT32_MIN, lb = INT32_MAX;
  EXCHANGELONGINT(la, lb);
  EXPECT_EQ(la, INT32_MAX);
  EXPECT_EQ(lb, INT32_MIN);
  EXCHANGELONGINT(lb, lb);
  EXPECT_EQ(lb, INT32_MIN);
  BYTE ba = 0, bb = 255;
  EXCHANGEBYTE(ba, bb);
  EXPECT_EQ(ba, 255);
  EXPECT_EQ(bb, 0);
  CHAR ca = 'x', cb = '\x85';
  EXCHANGECHAR(ca, cb);
  // Holds only if CHAR is unsigned; as a signed char this byte would compare as -123.
  EXPECT_EQ(ca, 0x85);
  EXPECT_EQ(cb, 'x');
  EXCHANGECHAR(ca, ca);
  EXPECT_EQ(ca, 0x85);
}

// TOBYTE keeps the value modulo 256: 257 gives 1, and -129, whose low byte is 0x7F, gives 127.
TEST(Widening, ToLongintAndTobyte) {
  EXPECT_EQ(TOLONGINT(-1), -1);
  EXPECT_EQ(TOLONGINT(-32768), -32768);
  EXPECT_EQ(TOLONGINT(32767), 32767);
  struct Row { LONGINT in; int want; };
  // Negative values give the low 8 bits of their two's complement.
  const Row rows[] = {{256, 0}, {65, 65}, {255, 255}, {257, 1}, {INT32_MAX, 255}, {0, 0},
                      {-1, 255}, {-256, 0}, {-255, 1}, {INT32_MIN, 0}, {-129, 127}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.in);
    EXPECT_EQ(TOBYTE(r.in), r.want);
  }
  EXPECT_EQ(BOOL(true), 1);
  EXPECT_EQ(BOOL(false), 0);
}

TEST(CharClasses, AsciiLettersAndDigitsOnly) {
  // Runs through all byte values, so accented letters above 127 are shown to be no letters here.
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(LETTERS(CHAR(c)), (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
    EXPECT_EQ(DIGITS(CHAR(c)), c >= '0' && c <= '9');
  }
}

// The transforms against their literal algorithms on random bytes, and the
// extreme arguments: no fault, lengths in range.
TEST(Transforms, AgreeWithTheLiteralAlgorithmsOnArbitraryInput) {
  std::mt19937 rng(17);
  for (int round = 0; round < 3000; ++round) {
    std::string s(rng() % 256, '\0');
    // About a third of the bytes are drawn as a space or a tab, so that blanks turn up at the ends
    // often enough for the trimming to have work.
    for (char& c : s) c = char(rng() % 3 == 0 ? " \t"[rng() % 2] : rng());
    ShortString in = bytes(s);
    ASSERT_EQ(NOSPACER(in), oracle::NOSPACER(in));
    ASSERT_EQ(NOSPACEL(in), oracle::NOSPACEL(in));
    ASSERT_EQ(FREVERSE(in), oracle::FREVERSE(in));
    // Half of the arguments fall between -2 and 257, close to the valid positions, and the other
    // half can be any INTEGER. Purely random values would mostly lie outside the text and give "".
    INTEGER start = INTEGER(rng() % 2 ? int(rng() % 260) - 2 : int(rng())), count = INTEGER(rng() % 2 ? int(rng() % 260) - 2 : int(rng()));
    ShortString got = COPYRL(in, start, count);
    ASSERT_EQ(got, oracle::COPYRL(in, start, count)) << start << "," << count;
    ASSERT_LE(got.length(), in.length());
    LONGINT v = LONGINT(rng());
    ASSERT_EQ(INTTOSTR(v), oracle::INTTOSTR(v));
    // The longest result is "-2147483648", eleven characters.
    ASSERT_LE(INTTOSTR(v).length(), 11);
    // Both sides stop at the first zero byte, so this compares what a reader of the C string sees.
    ASSERT_EQ(std::string(STRINGTOPCHAR(in)), std::string(s.c_str()));
  }
}

}  // namespace
