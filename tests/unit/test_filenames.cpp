#include "kumel32/filenames.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "emu/pc/machine.h"
#include "oracles/filenames.h"
#include "platform/dos.h"
#include "platform/host/host.h"
#include "support.h"

using namespace kumel32;

namespace {

using test_support::bytes;
using test_support::str;

// Each test fixes the split's mode itself; no test leaves the answer unset,
// so no routine asks a machine that is not there.
class ShortNames : public ::testing::Test {
 protected:
  void SetUp() override { platform::set_long_names_offered(false); }
};
class LongNames : public ::testing::Test {
 protected:
  void SetUp() override { platform::set_long_names_offered(true); }
};

struct SplitRow {
  std::string path, dir, short_name, short_ext, long_name, long_ext;
};

TEST(SplitPath, BothModes) {
  const SplitRow rows[] = {
      {"C:\\DOS\\README.TXT", "C:\\DOS\\", "README", ".TXT", "README", ".TXT"},
      {"FILE.TEXT", "", "FILE", ".TEX", "FILE", ".TEXT"},
      {"A.B.CD", "", "A", ".B.C", "A.B", ".CD"},
      {"AB:X\\Y", "A:X\\", "Y", "", "Y", ""},
      {"A/B/C.TXT", "A\\B\\", "C", ".TXT", "C", ".TXT"},
      {"C:README", "C:", "README", "", "README", ""},
      {"\\", "\\", "", "", "", ""},
      {"", "", "", "", "", ""},
      {".", "", "", ".", "", "."},
      {"X\\.PROFILE", "X\\", "", ".PRO", "", ".PROFILE"},
      {"A:B:C", "A:", "B:C", "", "B:C", ""},  // only the first colon counts
      {":X", "::", "X", "", "X", ""},         // the first character stands in front of the colon, whatever it is
      {"LONGFILENAME.TXT", "", "LONGFILENAME", ".TXT", "LONGFILENAME", ".TXT"},
  };
  for (const SplitRow& r : rows) {
    for (bool long_names : {false, true}) {
      SCOPED_TRACE(r.path + (long_names ? " (long names)" : " (short names)"));
      ShortString d, n, e;
      split_path(bytes(r.path), long_names, d, n, e);
      EXPECT_EQ(str(d), r.dir);
      EXPECT_EQ(str(n), long_names ? r.long_name : r.short_name);
      EXPECT_EQ(str(e), long_names ? r.long_ext : r.short_ext);
      oracle::Split o = oracle::split_path(bytes(r.path), long_names);
      EXPECT_EQ(str(o.dir), r.dir);
      EXPECT_EQ(str(o.name) + str(o.ext), str(n) + str(e));
    }
  }
}

TEST(SplitPath, OutputsMayBeThePathVariable) {
  ShortString s("C:\\DOS\\README.TXT"), n, e;
  split_path(s, false, s, n, e);
  EXPECT_EQ(str(s), "C:\\DOS\\");
  EXPECT_EQ(str(n), "README");
  ShortString t("C:\\DOS\\README.TXT"), d;
  split_path(t, false, d, t, e);
  EXPECT_EQ(str(t), "README");
}

// The directory is two characters longer than what it stands for when the
// colon comes first; it is cut at 255 like any concatenation.
TEST(SplitPath, DirectoryCutAt255) {
  std::string path = ":" + std::string(254, '\\');
  ShortString d, n, e;
  split_path(bytes(path), false, d, n, e);
  EXPECT_EQ(str(d), "::" + std::string(253, '\\'));
  EXPECT_EQ(str(n), "");
}

TEST(Charreserved, OrderOfTheListDecides) {
  struct Row {
    std::string s;
    bool jolly;
    int want;
  };
  const Row rows[] = {
      {"", false, 0},          {"", true, 0},          {"FILE?.TXT", false, 0}, {"FILE?.TXT", true, 5},
      {"A\tB", false, 2},      {"A B+C", false, 4},    {"A*B?C", true, 4},      {"A*B?C", false, 0},
      {"C:\\DOS\\X.TXT", false, 2},                    {"\\..\\.", false, 0},   {"\x80\x82\xFF", false, 0},
      {std::string("A\0B", 3), false, 2},              {"A B\x15", false, 4},   {"A\"B,", false, 4},
      {"\x1F\x01", false, 2},  {"x" + std::string(253, 'y') + "|", false, 255},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.s.substr(0, 20) + (r.jolly ? " jolly" : ""));
    EXPECT_EQ(CHARRESERVED(bytes(r.s), r.jolly), r.want);
    EXPECT_EQ(oracle::CHARRESERVED(bytes(r.s), r.jolly), r.want);
  }
}

TEST_F(ShortNames, NamereservedDevicesOnly) {
  const std::pair<std::string, bool> rows[] = {
      {"COM", false},  {"COM0", false},     {"COM5", false},     {"LPT0", false},  {"", false},
      {"COM1", true},  {"COM4", true},      {"LPT1", true},      {"LPT9", true},   {"con", true},
      {"PRN.DAT", true}, {"C:\\DIR\\CON.TXT", true}, {"nul.x", true}, {"CONSOLE", false}, {"PRN1", false},
      {"aux", true},   {"CO", false},       {"C:/X/lpt3.doc", true}, {"CON\\X", false},
  };
  for (const auto& [s, want] : rows) {
    SCOPED_TRACE(s);
    EXPECT_EQ(NAMERESERVED(bytes(s)), want);
    EXPECT_EQ(oracle::NAMERESERVED(bytes(s), false), want);
  }
}

struct ValidRow {
  std::string s;
  int short_mode, long_mode;
};

// The worked examples, then edge cases; both modes.
const ValidRow kValidRows[] = {
    {"", 1, 1},
    {".", 1, 1},
    {"..", 2, 2},
    {"FILE.TXT", 0, 0},
    {"C:\\DOS\\FILE.TXT", 0, 0},
    {"c:\\x", 0, 0},
    {"C:FILE", 0, 0},
    {"DIR\\FILE", 0, 0},
    {"\\DIR\\FILE", 0, 0},
    {"..\\..\\X", 0, 0},
    {"A\\.\\B", 0, 0},
    {"LONGFILENAME.TXT", 0, 0},
    {"C:\\DIR\\*.TXT", 0, 0},
    {"FILE NAME", 5, 5},
    {"A B+C", 4, 4},
    {"A;B=C", 2, 2},
    {"A/B", 2, 2},
    {"C:\\A:B", 5, 5},
    {"C:\\D*R\\X", 5, 5},
    {"1:FILE", 1, 1},
    {"C:\\\\X", 3, 3},
    {"C:\\A\\\\B", 5, 5},
    {"C:\\A...B", 5, 5},
    {"X.Y.Z", 4, 4},
    {"C:\\DIR\\X.Y.Z", 11, 11},
    {"..X", 2, 2},
    {"CON", 1, 1},
    {"con.txt", 1, 1},
    {"C:\\CON\\X", 4, 4},
    {"C:\\X\\NUL", 6, 6},
    {"COM5", 0, 0},
    {"FILE.TEXT", 1, 0},
    {"C:\\DIR\\FILE.TEXT", 8, 0},
    {"\\", 1, 1},
    {"C:\\", 3, 3},
    {"C:\\DIR\\", 7, 7},
    // Edge cases.
    {"*.*", 0, 0},
    {"A|B", 2, 2},
    {"A B", 2, 2},
    {"A,B", 2, 2},
    {"C:", 0, 0},                  // a bare drive has no component
    {"X\\..", 4, 4},               // ends with a dot
    {"?:X", 1, 1},                 // a wildcard is no drive letter
    {" :X", 1, 1},                 // a reserved first character before the colon
    {"C:\\D?R\\*.*", 5, 5},
    {"\\..\\A", 0, 0},
    {"A\\B\\", 4, 4},
    {"\\A.B.C", 5, 5},
    {std::string(254, 'N') + "\\", 255, 255},
    {std::string(250, 'N') + ".TXT", 0, 0},
    {"\x80\x81.\x82", 0, 0},       // accented letters are ordinary characters
};

void check_validname(bool long_names) {
  platform::set_long_names_offered(long_names);
  for (const ValidRow& r : kValidRows) {
    SCOPED_TRACE(r.s.substr(0, 30) + (long_names ? " (long names)" : " (short names)"));
    int want = long_names ? r.long_mode : r.short_mode;
    EXPECT_EQ(VALIDNAME(bytes(r.s)), want);
    EXPECT_EQ(oracle::VALIDNAME(bytes(r.s), long_names), want);
  }
}

TEST_F(ShortNames, ValidnameWorkedExamples) { check_validname(false); }
TEST_F(LongNames, ValidnameWorkedExamples) { check_validname(true); }

TEST(Drive, LetterAndNumber) {
  struct Row {
    std::string s;
    int letter, number;
  };
  const Row rows[] = {
      {"C", 0, 255},  {"1:", 0, 255},   {"", 0, 255},     {"A:", 'A', 1},   {"z:\\X", 'Z', 26},
      {"c:x", 'C', 3}, {"AB:", 0, 255}, {":", 0, 255},    {"\x84:", 0, 255}, {"@:", 0, 255},
      {"[:", 0, 255}, {"`:", 0, 255},   {"{:", 0, 255},   {"Z:", 'Z', 26},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.s);
    EXPECT_EQ(CHARDRIVER(bytes(r.s)), r.letter);
    EXPECT_EQ(NUMDRIVER(bytes(r.s)), r.number);
    EXPECT_EQ(oracle::CHARDRIVER(bytes(r.s)), r.letter);
    EXPECT_EQ(oracle::NUMDRIVER(bytes(r.s)), r.number);
  }
}

// The mode comes from DOS once: the emulated DOS offers no long names by
// default, so the split is in short-name mode, and the answer is kept: later
// uses leave no trace on the machine. A fixed answer asks nothing at all.
TEST(LongNameQuery, AskedOnceAndKept) {
  emu::Machine m;
  platform::host::attach(&m);
  platform::forget_long_names();
  EXPECT_FALSE(platform::long_names_offered());
  const std::vector<std::string> after_first = m.notes();
  EXPECT_FALSE(platform::long_names_offered());
  EXPECT_EQ(VALIDNAME(bytes("FILE.TEXT")), 1);
  EXPECT_EQ(m.notes(), after_first);
  platform::set_long_names_offered(true);
  EXPECT_TRUE(platform::long_names_offered());
  EXPECT_EQ(VALIDNAME(bytes("FILE.TEXT")), 0);
  EXPECT_EQ(m.notes(), after_first);
  platform::host::attach(nullptr);
}

// Random bytes of every value and every length into every routine, in both
// modes: no fault (ASan+UBSan in that build), the oracle's answer, and the
// results stay inside their ranges.
TEST(FileNames, RandomBytesAgreeWithTheOracle) {
  std::mt19937 rng(11);
  const uint8_t path_bytes[] = {'\\', '/', ':', '.', '.', 'A', 'c', '?', '*', ' ', 'N', 'U', 'L', 'C', 'O', 'M', '1'};
  for (int round = 0; round < 6000; ++round) {
    bool long_names = round % 2 == 1;
    platform::set_long_names_offered(long_names);
    // Any bytes at any length; path characters at any length; short paths,
    // where every rule is reached.
    int kind = round % 3;
    std::string s(kind == 2 ? rng() % 13 : rng() % 256, '\0');
    for (char& c : s) c = char(kind == 0 ? rng() % 256 : path_bytes[rng() % sizeof path_bytes]);
    SCOPED_TRACE(::testing::PrintToString(s) + (long_names ? " (long names)" : ""));
    ShortString x = bytes(s);

    for (bool jolly : {false, true}) {
      BYTE p = CHARRESERVED(x, jolly);
      ASSERT_EQ(p, oracle::CHARRESERVED(x, jolly));
      ASSERT_LE(p, x.length());
    }
    ASSERT_EQ(NAMERESERVED(x), oracle::NAMERESERVED(x, long_names));
    BYTE v = VALIDNAME(x);
    ASSERT_EQ(v, oracle::VALIDNAME(x, long_names));
    ASSERT_LE(v, x.empty() ? 1 : x.length());
    ASSERT_EQ(CHARDRIVER(x), oracle::CHARDRIVER(x));
    ASSERT_EQ(NUMDRIVER(x), oracle::NUMDRIVER(x));

    ShortString d, n, e;
    split_path(x, d, n, e);
    oracle::Split o = oracle::split_path(x, long_names);
    ASSERT_EQ(str(d), str(o.dir));
    ASSERT_EQ(str(n), str(o.name));
    ASSERT_EQ(str(e), str(o.ext));
    ASSERT_EQ(pos_of('\\', n) + pos_of('/', n) + pos_of('\\', e) + pos_of('/', e), 0);
    if (long_names && pos_of(':', x) == 0) {
      // Nothing is lost: the parts give the path back, slashes turned.
      std::string turned = s;
      for (char& c : turned)
        if (c == '/') c = '\\';
      ASSERT_EQ(str(d) + str(n) + str(e), turned);
    }
  }
}

}  // namespace
