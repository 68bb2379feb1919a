// EDITDEMO.EXE in DOSBox: the key rows of the editor's table, typed by the
// program itself into the BIOS buffer (INT 16h 05h) from its command line,
// end as the table says, as they do in pcemu (tests/e2e/test_editdemo.cpp)
// and for the library on the host seam. So DOSBox's keyboard service and
// its mouse driver's show requests agree with ours on every key path of the
// editor, the grey keys (E0h) included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/dosbox.h"
#include "tests/common/editor_cases.h"
#include "tests/common/process.h"

namespace {

std::string trimmed(const std::string& line) {
  size_t end = line.find_last_not_of(' ');
  return end == std::string::npos ? "" : line.substr(0, end + 1);
}

// Row `row` (from 0) of SCRDUMP's text dump, trailing blanks trimmed.
std::string dump_row(const std::string& dump, size_t row) {
  return trimmed(row * 82 + 80 <= dump.size() ? dump.substr(row * 82, 80) : "");
}

TEST(EditDemoInDosbox, KeySessionsAgreeWithTheTable) {
  std::vector<editor_cases::Case> rows;
  for (const editor_cases::Case& c : editor_cases::cases())
    if (c.dosbox) rows.push_back(c);
  std::vector<dos_test::DosStep> steps;
  for (size_t i = 0; i < rows.size(); ++i) {
    int count = 0;
    std::string keys = editor_cases::demo_keys(rows[i], &count);
    ASSERT_LE(count, 15) << rows[i].name << ": the BIOS buffer holds 15 keys";
    steps.push_back({"", "cls"});
    steps.push_back({KUMEL_EDITDEMO_EXE, editor_cases::demo_tail(rows[i]) + " /K " + keys});
    steps.push_back({KUMEL_SCRDUMP_COM, "C:\\S" + std::to_string(i) + ".TXT"});
  }
  dos_test::DosboxSession box = dos_test::run_in_dosbox("editdemo_keys", steps);
  ASSERT_EQ(box.status, 0) << "DOSBox did not end normally (124: it hung)\n" << box.log;
  for (size_t i = 0; i < rows.size(); ++i) {
    const editor_cases::Case& c = rows[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(box.exit_codes[3 * i + 1], 0);
    std::string dump = dos_test::read_file(box.scratch + "/S" + std::to_string(i) + ".TXT");
    std::vector<std::string> printed = editor_cases::demo_report(c);
    EXPECT_EQ(dump_row(dump, 0), c.field);
    EXPECT_EQ(dump_row(dump, 1), printed[0]);
    EXPECT_EQ(dump_row(dump, 2), printed[1]);
  }
}

}  // namespace
