/*
 * Checks the fixed-capacity string type and its free functions for copying, deleting, inserting,
 * joining, searching and comparing. Positions count from 1, a search gives 0 for no match, and
 * text past 255 characters is dropped silently. Most tests walk a table of rows, name the row with
 * SCOPED_TRACE and turn the result into a std::string through str before comparing. No state is
 * shared between tests.
 */
#include "kumel32/shortstring.h"

#include <gtest/gtest.h>

#include <string>

#include "support.h"

using kumel32::ShortString;

namespace {

using test_support::str;

// The text passes through a C string, which ends at the first zero byte, so c must not be 0.
ShortString repeat(char c, int n) { return ShortString(std::string(n, c).c_str()); }

// A start below 1 moves to 1 and the count stays whole: -5 with count 2 still gives "AB". Deletion
// treats the same start differently.
TEST(ShortString, CopyRange) {
  struct Row { const char* name; int start, count; const char* want; };
  const Row rows[] = {
      {"inside", 2, 3, "BCD"},          {"start below 1 counts as 1", -5, 2, "AB"},
      {"start 0", 0, 1, "A"},           {"negative count", 2, -1, ""},
      {"count past end", 4, 100, "DE"}, {"start past end", 6, 1, ""},
      {"last character", 5, 1, "E"},    {"zero count", 1, 0, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(str(kumel32::copy_range("ABCDE", r.start, r.count)), r.want);
  }
}

// Here the positions below 1 use up part of the count. Start -1 with count 3 covers -1, 0 and 1,
// so only the A goes; start -3 with count 3 ends at -1 and removes nothing.
TEST(ShortString, DeleteRange) {
  struct Row { const char* name; int start, count; const char* want; };
  const Row rows[] = {
      {"middle", 2, 2, "ADE"},
      {"start 0 shortens the count", 0, 2, "BCDE"},
      {"start -1 shortens by 2", -1, 3, "BCDE"},
      {"start below 1 eats the whole count", -3, 3, "ABCDE"},
      {"count past end", 2, 10, "A"},
      {"start past end", 6, 1, "ABCDE"},
      {"count 0", 1, 0, "ABCDE"},
      {"negative count", 1, -2, "ABCDE"},
      {"whole string", 1, 5, ""},
      {"extreme values", -32768, 32767, "ABCDE"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A fresh string for each row, because delete_range changes its argument.
    ShortString s = "ABCDE";
    kumel32::delete_range(s, r.start, r.count);
    EXPECT_EQ(str(s), r.want);
  }
}

// The position is clamped at both ends, so an insertion is never refused: below 1 means the front,
// and beyond the length means appending.
TEST(ShortString, InsertAt) {
  struct Row { const char* name; const char* src; int pos; const char* want; };
  const Row rows[] = {
      {"front", "xy", 1, "xyABC"},       {"below 1 counts as 1", "xy", -4, "xyABC"},
      {"middle", "xy", 2, "AxyBC"},      {"one past end appends", "xy", 4, "ABCxy"},
      {"far past end appends", "xy", 99, "ABCxy"}, {"empty source", "", 2, "ABC"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ShortString s = "ABC";
    kumel32::insert_at(r.src, s, r.pos);
    EXPECT_EQ(str(s), r.want);
  }
}

TEST(ShortString, InsertCutsAt255AndMayAliasItself) {
  ShortString s = repeat('a', 254);
  // 3 + 254 makes 257 characters, so the last two a's fall off the end and the inserted text stays
  // whole.
  kumel32::insert_at("XYZ", s, 1);
  EXPECT_EQ(s.length(), 255);
  EXPECT_EQ(str(s), "XYZ" + std::string(252, 'a'));

  ShortString t = "AB";
  // Source and target are one variable. The expected "AABB" is A, then the old "AB", then B, which
  // needs the source's old value even though the target is being changed.
  kumel32::insert_at(t, t, 2);
  EXPECT_EQ(str(t), "AABB");
}

TEST(ShortString, ConcatenationCutsAt255) {
  EXPECT_EQ(str(kumel32::concat("AB", "CD")), "ABCD");
  // 200 + 100 is cut to 255, leaving 55 b's. The index counts from 1 like the positions do: 200 is
  // the last a and 255 the last b.
  ShortString full = kumel32::concat(repeat('a', 200), repeat('b', 100));
  EXPECT_EQ(full.length(), 255);
  EXPECT_EQ(full[255], 'b');
  EXPECT_EQ(full[200], 'a');
}

// The "overlapping prefix" row needs a restart just one place on: at 1 "aab" fails on its third
// character, and the match begins at 2, inside the part already compared.
TEST(ShortString, PositionOf) {
  struct Row { const char* name; const char* pattern; const char* text; int want; };
  const Row rows[] = {
      {"leftmost", "AB", "xABAB", 2},     {"at the start", "x", "xyz", 1},
      {"at the end", "yz", "xyz", 2},     {"absent", "q", "xyz", 0},
      {"empty pattern", "", "xyz", 0},    {"empty text", "a", "", 0},
      {"pattern longer than text", "xyzw", "xyz", 0},
      {"case matters", "a", "A", 0},      {"overlapping prefix", "aab", "aaab", 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(kumel32::pos_of(ShortString(r.pattern), ShortString(r.text)), r.want);
  }
  EXPECT_EQ(kumel32::pos_of(uint8_t('c'), "abcabc"), 3);
  EXPECT_EQ(kumel32::pos_of(uint8_t('z'), "abc"), 0);
  // The match sits in the last place a full string has, so a position or loop counter that stops
  // or wraps before 255 would miss it.
  ShortString tail = repeat('a', 254);
  tail.push_back('b');
  EXPECT_EQ(kumel32::pos_of(uint8_t('b'), tail), 255);
  EXPECT_EQ(kumel32::pos_of(ShortString("ab"), tail), 254);
}

// The first differing byte decides, and length only counts when one string is the start of the
// other. Bytes compare as unsigned: 0x80 is 128 and ranks above 'a' (97), while as a signed char
// it would be -128.
TEST(ShortString, Comparison) {
  struct Row { const char* name; const char* a; const char* b; int want; };
  const Row rows[] = {
      {"equal", "abc", "abc", 0},  {"byte decides", "abd", "abc", 1},
      {"then length", "ab", "abc", -1}, {"upper before lower", "A", "a", -1},
      {"empty is least", "", "a", -1}, {"high bytes are unsigned", "\x80", "a", 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    int c = kumel32::compare(r.a, r.b);
    // Reduces the result to -1, 0 or 1, so the test relies on the sign of compare and not on its
    // size.
    EXPECT_EQ((c > 0) - (c < 0), r.want);
  }
}

TEST(ShortString, UpcaseChangesOnlyAtoZ) {
  // An int counter, since a uint8_t could never reach 256 and the loop would not end.
  for (int c = 0; c < 256; ++c) {
    int want = (c >= 'a' && c <= 'z') ? c - 32 : c;
    EXPECT_EQ(kumel32::upcase(uint8_t(c)), want) << c;
  }
}

TEST(ShortString, ShorterDeclaredLengthCutsWhatIsStored) {
  // The declared length limits what is kept: ten characters become eight, and converting back does
  // not recover the lost ones.
  kumel32::BasicShortString<8> name = ShortString("ABCDEFGHIJ");
  EXPECT_EQ(name.length(), 8);
  ShortString back = name;
  EXPECT_EQ(str(back), "ABCDEFGH");
  // Appending to a full string changes nothing.
  name.push_back('Z');
  EXPECT_EQ(name.length(), 8);
  kumel32::BasicShortString<3> tiny = "xy";
  EXPECT_EQ(tiny.length(), 2);
  EXPECT_EQ(ShortString(std::string(300, 'q').c_str()).length(), 255);
}

}  // namespace
