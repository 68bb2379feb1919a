// The file routines' scenario table (tests/common/file_cases.h) through
// FILETEST.EXE, in pcemu and in DOSBox: each row's lines, in both.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/dosbox.h"
#include "tests/common/file_cases.h"
#include "tests/common/process.h"
#include "tests/common/pcemu.h"

namespace {

std::string host_of(std::string dos) {
  for (char& c : dos)
    if (c == '\\') c = '/';
  return dos;
}

TEST(FileRoutines, TheScenarioTableInPcemuAndInDosbox) {
  namespace fs = std::filesystem;
  const auto& cases = dos_test::file_cases();

  std::vector<dos_test::DosStep> steps;
  for (const std::string& d : dos_test::file_case_dirs()) steps.push_back({"", "MD C:\\" + d});
  for (const std::string& f : dos_test::file_case_files()) steps.push_back({"", "ECHO x> C:\\" + f});
  steps.push_back({"", std::string("SET TMP=") + dos_test::kFileCaseTmp});
  size_t first = steps.size();
  for (const dos_test::FileCase& c : cases) steps.push_back({KUMEL_FILETEST_EXE, c.args});
  dos_test::DosboxSession box = dos_test::run_in_dosbox("filetest", steps);
  ASSERT_EQ(box.status, 0) << box.log;

  // pcemu: the same tree on a host folder, one process a row (the screen
  // holds one row's lines), the drive kept between them.
  std::string root = std::string(KUMEL_DOSBOX_SCRATCH) + "/filetest-pcemu";
  fs::remove_all(root);
  for (const std::string& d : dos_test::file_case_dirs()) fs::create_directories(root + "/" + host_of(d));
  for (const std::string& f : dos_test::file_case_files()) std::ofstream(root + "/" + host_of(f)) << "x\r\n";
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].args);
    dos_test::PcemuRun pc = dos_test::run_pcemu({std::string(KUMEL_FILETEST_EXE) + " " + cases[i].args},
                                                {"--drive", "C=" + root, "--set", std::string("TMP=") + dos_test::kFileCaseTmp});
    ASSERT_EQ(pc.status, 0) << pc.raw;
    std::vector<std::string> rows = dos_test::screen_rows(pc.report);
    rows.resize(cases[i].output.size());
    EXPECT_EQ(rows, cases[i].output) << "pcemu";
    std::vector<std::string> dosbox = dos_test::split_lines(box.outputs[first + i]);
    EXPECT_EQ(dosbox, cases[i].output) << "DOSBox";
  }
  fs::remove_all(root);
}

}  // namespace
