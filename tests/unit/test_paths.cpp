#include "kumel32/paths.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "oracles/filenames.h"
#include "platform/dos.h"
#include "support.h"

using namespace kumel32;

namespace {

using test_support::bytes;
using test_support::str;

TEST(PathofNameof, WorkedExamplesInBothModes) {
  struct Row {
    std::string arg, path, short_name, long_name;
  };
  const Row rows[] = {
      {"C:\\DOS\\README.TXT", "C:\\DOS\\", "README.TXT", "README.TXT"},
      {"README.TXT", "", "README.TXT", "README.TXT"},
      {"C:README", "C:", "README", "README"},
      {"C:\\DOS\\", "C:\\DOS\\", "", ""},
      {"\\", "\\", "", ""},
      {"A/B/C.TXT", "A\\B\\", "C.TXT", "C.TXT"},
      {"AB:X\\Y", "A:X\\", "Y", "Y"},
      {"FILE.TEXT", "", "FILE.TEX", "FILE.TEXT"},
      {"A.B.CD", "", "A.B.C", "A.B.CD"},
      {"", "", "", ""},
  };
  for (bool long_names : {false, true}) {
    platform::set_long_names_offered(long_names);
    for (const Row& r : rows) {
      SCOPED_TRACE(r.arg + (long_names ? " (long names)" : " (short names)"));
      EXPECT_EQ(str(PATHOF(bytes(r.arg))), r.path);
      EXPECT_EQ(str(NAMEOF(bytes(r.arg))), long_names ? r.long_name : r.short_name);
      EXPECT_EQ(str(oracle::PATHOF(bytes(r.arg), long_names)), r.path);
      EXPECT_EQ(str(oracle::NAMEOF(bytes(r.arg), long_names)), long_names ? r.long_name : r.short_name);
    }
  }
}

struct TruncRow {
  std::string str;
  int max;
  std::string want;
};

void check_truncpath(const TruncRow& r) {
  SCOPED_TRACE(r.str.substr(0, 40) + " (" + std::to_string(r.str.size()) + ") MAX " + std::to_string(r.max));
  EXPECT_EQ(str(TRUNCPATH(bytes(r.str), BYTE(r.max))), r.want);
  EXPECT_EQ(str(oracle::TRUNCPATH(bytes(r.str), BYTE(r.max))), r.want);
}

TEST(Truncpath, WorkedExamplesBothPaths) {
  const std::string drive = "C:\\WORK\\PROJECTS\\SOURCE\\MAIN.TXT";
  const std::string root = "\\WORK\\PROJECTS\\SOURCE\\MAIN.TXT";
  struct Row {
    int max;
    std::string with_drive, without;
  };
  const Row rows[] = {
      {32, drive, root},
      {31, "C:\\...\\PROJECTS\\SOURCE\\MAIN.TXT", root},
      {30, "C:\\...\\SOURCE\\MAIN.TXT", root},
      {29, "C:\\...\\SOURCE\\MAIN.TXT", "...\\PROJECTS\\SOURCE\\MAIN.TXT"},
      {28, "C:\\...\\SOURCE\\MAIN.TXT", "...\\PROJECTS\\SOURCE\\MAIN.TXT"},
      {27, "C:\\...\\SOURCE\\MAIN.TXT", "...\\SOURCE\\MAIN.TXT"},
      {22, "C:\\...\\SOURCE\\MAIN.TXT", "...\\SOURCE\\MAIN.TXT"},
      {21, "C:\\...\\MAIN.TXT", "...\\SOURCE\\MAIN.TXT"},
      {18, "C:\\...\\MAIN.TXT", "...\\MAIN.TXT"},
      {15, "C:\\...\\MAIN.TXT", "...\\MAIN.TXT"},
      {14, "C:\\", "...\\MAIN.TXT"},
      {12, "C:\\", "...\\MAIN.TXT"},
      {11, "C:\\", ""},
      {3, "C:\\", ""},
  };
  for (const Row& r : rows) {
    check_truncpath({drive, r.max, r.with_drive});
    check_truncpath({root, r.max, r.without});
  }
}

TEST(Truncpath, EdgeCases) {
  const TruncRow rows[] = {
      {"WORK\\MAIN.TXT", 10, ""},      // \MAIN.TXT needs 12 with the dots
      {"D:FILE.TXT", 8, "D:\\"},       // a backslash the argument did not have
      {"", 0, ""},                     // MAX equal to the length: unchanged
      {"C:\\A\\B", 6, "C:\\A\\B"},
      {"A/B/C/D.TXT", 8, ""},          // slashes separate nothing
      {"1:\\XX\\Y\\Z", 8, "1:\\...\\Z"},  // any character before the colon is a drive
      {"ABCDEF", 5, ""},
      // A drive with MAX below 3: the drive cut to MAX characters.
      {"C:\\X\\Y", 2, "C:"},
      {"C:\\X\\Y", 1, "C"},
      {"C:\\X\\Y", 0, ""},
  };
  for (const TruncRow& r : rows) check_truncpath(r);
}

// The longest tail that fits, also where the cutting loop would put
// "..." in front of a string of 255 and lose the path's last characters.
TEST(Truncpath, LongestTailWhereTheLoopLosesThePathsEnd) {
  const std::string path = "A\\" + std::string(100, 'B') + "\\" + std::string(152, 'C');
  ASSERT_EQ(path.size(), 255u);
  const std::string want = "...\\" + std::string(152, 'C');
  check_truncpath({path, 254, want});
  EXPECT_EQ(str(oracle::truncpath_loop(bytes(path), 254)), "...\\" + std::string(150, 'C'));
  // The same with MAX 253 and a path of 254.
  const std::string shorter = path.substr(1);
  check_truncpath({shorter, 253, want});
  // A tail of 251, the longest that fits in 254: kept whole.
  const std::string tail = "\\" + std::string(250, 'D');
  check_truncpath({"WXYZ" + tail, 254, "..." + tail});
}

// Random paths of every length and every MAX: the longest tail that fits,
// never longer than MAX, the argument itself when it fits; and the
// cutting loop gives the same except in the one place it loses part of
// the path.
TEST(Truncpath, RandomPathsGiveTheLongestTail) {
  std::mt19937 rng(8);
  const char path_bytes[] = {'\\', '\\', 'A', 'B', '.', ':', '/'};
  for (int round = 0; round < 20000; ++round) {
    std::string s(rng() % 256, '\0');
    bool any_bytes = round % 4 == 0;
    for (char& c : s) c = any_bytes ? char(rng() % 256) : path_bytes[rng() % sizeof path_bytes];
    if (round % 5 == 1 && s.size() >= 2) s[1] = ':';
    int max = round % 3 == 0 ? int(s.size()) - int(rng() % 4) : int(rng() % 256);
    if (max < 0) max = 0;
    SCOPED_TRACE(::testing::PrintToString(s) + " MAX " + std::to_string(max));
    ShortString x = bytes(s);
    ShortString got = TRUNCPATH(x, BYTE(max));
    ASSERT_EQ(str(got), str(oracle::TRUNCPATH(x, BYTE(max))));
    ASSERT_LE(got.length(), max);
    if (int(s.size()) <= max) {
      ASSERT_EQ(str(got), s);
    }
    ShortString loop = oracle::truncpath_loop(x, BYTE(max));
    if (loop != got) {
      ASSERT_TRUE(max == 253 || max == 254);
      ASSERT_GE(s.size(), 254u);
      ASSERT_NE(s[1], ':');
    }
  }
}

// Random bytes into PATHOF and NAMEOF in both modes: the oracle's answer.
TEST(PathofNameof, RandomBytesAgreeWithTheOracle) {
  std::mt19937 rng(9);
  for (int round = 0; round < 4000; ++round) {
    bool long_names = round % 2 == 1;
    platform::set_long_names_offered(long_names);
    std::string s(rng() % 256, '\0');
    for (char& c : s) c = char(round % 3 == 0 ? rng() % 256 : "\\/:.AB"[rng() % 6]);
    SCOPED_TRACE(::testing::PrintToString(s));
    ShortString x = bytes(s);
    ASSERT_EQ(str(PATHOF(x)), str(oracle::PATHOF(x, long_names)));
    ASSERT_EQ(str(NAMEOF(x)), str(oracle::NAMEOF(x, long_names)));
  }
}

}  // namespace
