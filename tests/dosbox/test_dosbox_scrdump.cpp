// SCRDUMP.COM, the screen-dump helper of the DOSBox tests: what it writes is
// what the tests of programs that write straight to the screen will read, so
// its layout is pinned here against a screen we know.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/dosbox.h"
#include "tests/common/process.h"

namespace {

TEST(ScrdumpInDosbox, TextAndRawDumpsOfAKnownScreen) {
  dos_test::DosboxSession box = dos_test::run_in_dosbox(
      "scrdump", {{"", "cls"},
                  {"", "echo first row"},
                  {"", "echo second \xB2 row"},
                  {KUMEL_SCRDUMP_COM, "C:\\TEXT.TXT"},
                  {KUMEL_SCRDUMP_COM, "/r C:\\RAW.BIN"},
                  {KUMEL_SCRDUMP_COM, ""},
                  {KUMEL_SCRDUMP_COM, "Q:\\NODRIVE\\X.TXT"}});
  ASSERT_EQ(box.status, 0) << box.log;

  std::string text = dos_test::read_file(box.scratch + "/TEXT.TXT");
  ASSERT_EQ(text.size(), 25u * 82u);
  auto row = [&](int r) { return text.substr(size_t(r - 1) * 82, 82); };
  EXPECT_EQ(row(1), "first row" + std::string(71, ' ') + "\r\n");
  EXPECT_EQ(row(2), "second \xB2 row" + std::string(68, ' ') + "\r\n") << "CP437 bytes as they are";
  EXPECT_EQ(row(25), std::string(80, ' ') + "\r\n");
  EXPECT_EQ(box.exit_codes[3], 0);

  std::string raw = dos_test::read_file(box.scratch + "/RAW.BIN");
  ASSERT_EQ(raw.size(), 4000u);
  EXPECT_EQ(raw.substr(0, 4), std::string("f\x07i\x07", 4)) << "character, then attribute";
  for (int column = 0; column < 80; ++column)
    ASSERT_EQ(raw[2 * size_t(column)], text[size_t(column)]) << "raw and text disagree at column " << column + 1;
  EXPECT_EQ(box.exit_codes[4], 0);

  EXPECT_EQ(box.exit_codes[5], 1) << "no file name";
  EXPECT_EQ(box.exit_codes[6], 1) << "DOS cannot create the file";
}

}  // namespace
