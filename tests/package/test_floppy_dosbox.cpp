// The floppy image as a DOSBox user attaches it: IMGMOUNT as drive A:, the
// programs run from A:\BIN, the instructions copied off A:\DOC. DOSBox's
// own FAT driver reads the disk, so a broken image (wrong geometry, a bad
// FAT, long names only) fails here even where mtools reads it back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/dosbox.h"
#include "tests/common/process.h"

namespace {

using dos_test::DosStep;

// A batch line that leaves "ok" in C:\NAME.TXT when the line before it ended
// as wanted. DOSBox opens the redirection before it evaluates the IF, so the
// file is always there; only its contents tell.
std::string record(const std::string& condition, const std::string& name) {
  return "if " + condition + " echo ok > C:\\" + name + ".TXT";
}

TEST(FloppyInDosbox, ProgramsRunFromTheMountedImage) {
  // An 8.3 name inside the build tree, which DOSBox sees as D:.
  std::string copy = std::string(KUMEL_PACKAGE_WORK) + "/FLOPPY.IMG";
  std::filesystem::copy_file(KUMEL_DIST_IMAGE, copy, std::filesystem::copy_options::overwrite_existing);
  std::vector<DosStep> steps = {
      {"", "imgmount a " + dos_test::dos_path(copy) + " -t floppy"},
      {"", "dir /b a:\\bin > C:\\DIRBIN.TXT"},
      {"", "a:\\bin\\mouseres.exe"},
      {"", record("not errorlevel 1", "MOUSERES")},
      {"", "a:\\bin\\zefo.exe on/a219 /o4"},
      {"", record("not errorlevel 1", "ZEFO_ON")},
      {"", "a:\\bin\\zefo.exe /x"},
      {"", record("errorlevel 1", "ZEFO_BAD")},
      {"", "copy a:\\doc\\leggimi.txt c:\\LEGGIMI.TXT > NUL"},
  };
  dos_test::DosboxSession box = dos_test::run_in_dosbox("floppy", steps);
  ASSERT_EQ(box.status, 0) << "DOSBox did not end normally (124: it hung)\n" << box.log;
  EXPECT_EQ(dos_test::read_file(box.scratch + "/DIRBIN.TXT"), "ZEFO.EXE\r\nMOUSERES.EXE\r\n") << box.log;
  for (const char* name : {"MOUSERES", "ZEFO_ON", "ZEFO_BAD"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(dos_test::read_file(box.scratch + "/" + name + ".TXT").substr(0, 2), "ok") << box.log;
  }
  std::string copied = dos_test::read_file(box.scratch + "/LEGGIMI.TXT");
  ASSERT_FALSE(copied.empty()) << box.log;
  dos_test::ProcessResult zipped = dos_test::run_process({"unzip", "-p", KUMEL_DIST_ZIP, "DOC/LEGGIMI.TXT"});
  EXPECT_TRUE(copied == zipped.out) << "A:\\DOC\\LEGGIMI.TXT differs from the ZIP's";
}

}  // namespace
