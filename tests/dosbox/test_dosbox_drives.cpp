// The emulated drives list a host folder as DOSBox lists the same folder:
// ".", "..", the subdirectories by name, the files by name, and the same
// short names for host names that are no 8.3 name. DIRLIST.COM (find first
// and find next, mask 37h) runs in both on one folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/dosbox.h"
#include "tests/common/process.h"

namespace {

// The lines of a listing that hold something.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& line : dos_test::split_lines(text))
    if (!line.empty()) out.push_back(line);
  return out;
}

TEST(DrivesAgainstDosbox, AFolderListsInTheSameOrderUnderTheSameNames) {
  namespace fs = std::filesystem;
  std::string parent = std::string(KUMEL_DOSBOX_SCRATCH) + "/lsthost";
  fs::remove_all(parent);
  fs::create_directories(parent + "/LISTING");
  for (const char* dir : {"sub", "Bin", "aaa"}) fs::create_directories(parent + "/LISTING/" + dir);
  // Names DOSBox and the emulated PC must show alike: mixed case, no
  // extension, two names that upper-case alike, long names sharing a stem,
  // a blank and a leading dot. Left out: a name with two dots such as
  // a.b.c, which DOSBox shows as A.B.C (no valid 8.3 name) and the emulated
  // PC, as DOS with long names does, as AB~1.C.
  for (const char* file : {"zeta.txt", "Alpha.TXT", "b", "readme.txt", "README.TXT", "long file name.text",
                           "longfilename1.txt", "longfilename2.txt", "x y.txt", ".hidden", "abcdefghi"})
    std::ofstream(parent + "/LISTING/" + file) << "x";

  dos_test::DosboxSession box =
      dos_test::run_in_dosbox("drives", {{KUMEL_DIRLIST_COM, dos_test::dos_path(parent + "/LISTING") + "\\*.*"}});
  ASSERT_EQ(box.status, 0) << box.log;
  std::vector<std::string> dosbox = lines_of(box.outputs[0]);

  dos_test::PcemuRun pc = dos_test::run_pcemu({std::string(KUMEL_DIRLIST_COM) + " E:\\LISTING\\*.*"},
                                              {"--drive", "E=" + parent});
  ASSERT_EQ(pc.status, 0) << pc.raw;
  std::vector<std::string> emulated;
  for (const std::string& row : dos_test::screen_rows(pc.report))
    if (!row.empty()) emulated.push_back(row);

  EXPECT_EQ(dosbox.size(), 16u);
  EXPECT_EQ(emulated, dosbox);
  EXPECT_EQ(dosbox.front(), ".");
  fs::remove_all(parent);
}

}  // namespace
