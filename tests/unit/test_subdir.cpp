// SUBDIR on trees in scratch folders: breadth-first records of 256 bytes,
// Esc and other keys through the scripted keyboard, and the list file's
// failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulated_drives.h"
#include "kumel32/subdir.h"

namespace {

using test_support::bytes;

// Adds to the fixture a reader for the list file and a small directory tree. The inherited c
// stands for the folder behind drive C: and m for the emulated machine.
class Subdir : public test_support::OnEmulatedDrives {
 protected:
  // The paths of the list file's records; every record checked for its form.
  std::vector<std::string> records(const std::string& relative) {
    std::string file = c.read(relative);
    // A size that is no multiple of 256 means a partly written record. The loop below reads whole
    // records only and would pass over the remainder, so it is checked here.
    EXPECT_EQ(file.size() % 256, 0u) << "whole records only";
    std::vector<std::string> out;
    for (size_t at = 0; at + 256 <= file.size(); at += 256) {
      std::string r = file.substr(at, 256);
      EXPECT_EQ(uint8_t(r[0]), 0xFF);
      // The path starts after the 0xFF byte and ends at the first zero, or fills all 255 remaining
      // bytes if there is none.
      std::string path = r.substr(1, r.find('\0', 1) == std::string::npos ? 255 : r.find('\0', 1) - 1);
      EXPECT_EQ(r.find_first_not_of('\0', 1 + path.size()), std::string::npos) << "zeros after the path";
      out.push_back(path);
    }
    return out;
  }
  void tree() {
    for (const char* d : {"T/A/A1", "T/B/B1", "T/A/A2/DEEP"}) c.dir(d);
    // A plain file among the directories, which must not show up in any list.
    c.file("T/A/file.txt");
  }
};

TEST_F(Subdir, BreadthFirstFromEachKindOfStart) {
  tree();
  c.dir("hidden");
  // Attribute 0x02 marks a hidden entry; the list from the root must contain it all the same.
  m.dos.drives.set_attributes(emu::DirEntry{"hidden", "HIDDEN", c.at("hidden"), true}, 0x02);
  struct Row {
    const char* path;
    std::vector<std::string> list;
  };
  const Row rows[] = {
      {"C:\\T", {"C:\\T\\A", "C:\\T\\B", "C:\\T\\A\\A1", "C:\\T\\A\\A2", "C:\\T\\B\\B1", "C:\\T\\A\\A2\\DEEP"}},
      {"C:\\T\\B\\B1", {}},
      {"C:\\NONE", {}},
      {"C:\\", {"C:\\HIDDEN", "C:\\T", "C:\\T\\A", "C:\\T\\B", "C:\\T\\A\\A1", "C:\\T\\A\\A2", "C:\\T\\B\\B1",
                "C:\\T\\A\\A2\\DEEP"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    // The ".." steps lead back to the root, so this names the same C:\LIST.DAT that records reads.
    // A start without subdirectories, or one that does not exist, still returns 0 and leaves an
    // empty list.
    ASSERT_EQ(kumel32::SUBDIR(bytes(row.path), bytes("C:\\T\\B\\B1\\..\\..\\..\\LIST.DAT")), 0);
    EXPECT_EQ(records("LIST.DAT"), row.list);
  }
  ASSERT_FALSE(m.dos.change_directory("C:\\T"));
  ASSERT_EQ(kumel32::SUBDIR(bytes(""), bytes("C:\\LIST.DAT")), 0);
  // The records keep the form of the start given: an empty path yields bare names, and "C:" yields
  // names relative to the drive's current directory, with no backslash after the colon.
  EXPECT_EQ(records("LIST.DAT").front(), "A");
  ASSERT_EQ(kumel32::SUBDIR(bytes("C:"), bytes("C:\\LIST.DAT")), 0);
  EXPECT_EQ(records("LIST.DAT")[2], "C:A\\A1");
  EXPECT_EQ(m.dos.handles.open_files(), 0);
}

TEST_F(Subdir, EscStopsOtherKeysDoNot) {
  tree();
  m.keyboard.push_key(0x3B00);                        // F1: an extended key, two reads
  m.keyboard.push_key(0x1E61);                        // a
  ASSERT_EQ(kumel32::SUBDIR(bytes("C:\\T"), bytes("C:\\LIST.DAT")), 0);
  EXPECT_EQ(records("LIST.DAT").size(), 6u);
  // The extended key is taken at the first look and must not stop the run; Esc, behind it in the
  // queue, is found at the second. By then T and T\A have been listed but not T\B, so B1 is
  // missing.
  m.keyboard.push_key(0x3B00);
  m.keyboard.push_key(0x011B);                        // Esc
  EXPECT_EQ(kumel32::SUBDIR(bytes("C:\\T"), bytes("C:\\LIST.DAT")), 2);
  EXPECT_EQ(records("LIST.DAT"), (std::vector<std::string>{"C:\\T\\A", "C:\\T\\B", "C:\\T\\A\\A1", "C:\\T\\A\\A2"}))
      << "the first level, then A's, before the second look at the keyboard";
  EXPECT_EQ(m.dos.handles.open_files(), 0) << "closed after Esc too";
}

TEST_F(Subdir, ListFileFailuresGiveOne) {
  tree();
  EXPECT_EQ(kumel32::SUBDIR(bytes("C:\\T"), bytes("C:\\NODIR\\LIST.DAT")), 1);
  // Lets three more writes through and fails the fourth. Three records survive, one for each
  // write.
  m.dos.drives.faults.fail_write_from = m.dos.drives.writes + 4;
  EXPECT_EQ(kumel32::SUBDIR(bytes("C:\\T"), bytes("C:\\LIST.DAT")), 1);
  EXPECT_EQ(records("LIST.DAT"), (std::vector<std::string>{"C:\\T\\A", "C:\\T\\B", "C:\\T\\A\\A1"}))
      << "the records written before stay readable";
  EXPECT_EQ(m.dos.handles.open_files(), 0);
}

// T\A is still recorded, because it was found while listing T. Only its own subdirectories are
// missing, the walk goes on to T\B, and the result stays 0.
TEST_F(Subdir, AQueuedDirectoryThatCannotBeListedAddsNothing) {
  tree();
  m.dos.drives.faults.unlistable.insert("C:\\T\\A");
  ASSERT_EQ(kumel32::SUBDIR(bytes("C:\\T"), bytes("C:\\LIST.DAT")), 0);
  EXPECT_EQ(records("LIST.DAT"), (std::vector<std::string>{"C:\\T\\A", "C:\\T\\B", "C:\\T\\B\\B1"}));
}

}  // namespace
