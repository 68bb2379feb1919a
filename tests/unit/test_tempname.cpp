// TMPFILE's sources and candidate sequences, and TMPCREATE, which makes the
// file it names, on emulated drives over scratch folders.
#include <gtest/gtest.h>

#include "emulated_drives.h"
#include "kumel32/tempname.h"

namespace {

using test_support::bytes;
using test_support::str;

class TempNames : public test_support::OnEmulatedDrives {};

TEST_F(TempNames, RefusedNamesGiveEmptyAndMakeNothing) {
  // C:\T does not exist, and TMPFILE makes a missing TMP directory for a name it accepts. That it
  // is still absent at the end shows that these names are refused before any directory is made.
  environment({"TMP=C:\\T"});
  for (const char* name : {"TEMP\\X.TMP", "C:X.TMP", "X*.TMP", "X?.TMP", "", "CON", "FILE.TEXT"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(str(kumel32::TMPFILE(bytes(name))), "");
    EXPECT_EQ(str(kumel32::TMPCREATE(bytes(name))), "");
  }
  EXPECT_FALSE(c.exists("T"));
}

// TMP is tried first, then TEMP, then the current directory.
TEST_F(TempNames, SourcesInTurn) {
  c.dir("other");
  c.dir("work");
  environment({"TEMP=C:\\OTHER"});
  EXPECT_EQ(str(kumel32::TMPFILE(bytes("X.TMP"))), "C:\\OTHER\\X.TMP") << "TMP unset: TEMP";
  environment({});
  ASSERT_FALSE(m.dos.change_directory("C:\\WORK"));
  EXPECT_EQ(str(kumel32::TMPFILE(bytes("X.TMP"))), "C:\\WORK\\X.TMP") << "neither: the current directory";
  environment({"TMP=C:\\NEW\\TMP"});
  EXPECT_EQ(str(kumel32::TMPFILE(bytes("X.TMP"))), "C:\\NEW\\TMP\\X.TMP");
  EXPECT_TRUE(c.exists("NEW/TMP")) << "a missing TMP is made";
  // Making the missing directories must leave the current directory where it was.
  EXPECT_EQ(where(), "C:\\WORK");
  environment({"TMP=C:\\MISSING\\", "TEMP=C:\\OTHER"});
  EXPECT_EQ(str(kumel32::TMPFILE(bytes("X.TMP"))), "C:\\OTHER\\X.TMP") << "a trailing backslash: refused, next";
  EXPECT_FALSE(c.exists("MISSING"));
}

// The plain name comes first, then numbers that fill the base name to eight characters: DATA has
// room for four digits, REPORT for two. LONGNAME1 is first cut to LONGNAME, and with no room left
// its last letter gives way to the digit.
TEST_F(TempNames, NumberedCandidates) {
  c.dir("t");
  environment({"TMP=C:\\T"});
  struct Row {
    const char* name;
    std::vector<const char*> taken;
    const char* result;
  };
  const Row rows[] = {
      {"DATA.TMP", {}, "C:\\T\\DATA.TMP"},
      {"DATA.TMP", {"DATA.TMP"}, "C:\\T\\DATA0000.TMP"},
      {"DATA.TMP", {"DATA.TMP", "DATA0000.TMP"}, "C:\\T\\DATA0001.TMP"},
      {"REPORT", {"REPORT", "REPORT00", "REPORT01"}, "C:\\T\\REPORT02"},
      {"LONGNAME1.TXT", {"LONGNAME.TXT"}, "C:\\T\\LONGNAM0.TXT"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Empties the folder so that names taken in the row before do not count in this one.
    std::filesystem::remove_all(c.at("t"));
    c.dir("t");
    for (const char* t : row.taken) c.file(std::string("t/") + t);
    EXPECT_EQ(str(kumel32::TMPFILE(bytes(row.name))), row.result);
  }
}

// TMPFILE only picks a name and passes over existing files, while TMPCREATE goes on to the next
// candidate when creation fails. A directory named DATA0000.TMP therefore gives two different
// answers.
TEST_F(TempNames, TmpcreateMakesTheFileAndPassesOverTakenNames) {
  c.dir("t");
  c.file("t/DATA.TMP");
  c.dir("t/DATA0000.TMP");
  environment({"TMP=C:\\T"});
  EXPECT_EQ(str(kumel32::TMPFILE(bytes("DATA.TMP"))), "C:\\T\\DATA0000.TMP") << "a directory does not take a name";
  EXPECT_EQ(str(kumel32::TMPCREATE(bytes("DATA.TMP"))), "C:\\T\\DATA0001.TMP") << "but cannot be created";
  EXPECT_TRUE(c.exists("t/DATA0001.TMP"));
  // The file made by the call before now takes DATA0001, so the number moves on.
  EXPECT_EQ(str(kumel32::TMPCREATE(bytes("DATA.TMP"))), "C:\\T\\DATA0002.TMP") << "two calls, two files";
  EXPECT_EQ(m.dos.handles.open_files(), 0) << "left closed";
}

// With long names on, the plain candidate keeps its four-letter extension, but the numbered ones
// go back to the short form, so HTML becomes HTM.
TEST_F(TempNames, LongNamesKeepTheExtensionOfTheNameItself) {
  long_names(true);
  c.dir("t");
  environment({"TMP=C:\\T"});
  EXPECT_EQ(str(kumel32::TMPFILE(bytes("PAGE.HTML"))), "C:\\T\\PAGE.HTML");
  c.file("t/PAGE.HTML");
  EXPECT_EQ(str(kumel32::TMPFILE(bytes("PAGE.HTML"))), "C:\\T\\PAGE0000.HTM");
}

}  // namespace
