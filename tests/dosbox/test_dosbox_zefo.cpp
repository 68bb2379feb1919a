// ZEFO.EXE in DOSBox, a real DOS that none of us wrote. DOSBox has no DPMI
// host and runs programs in real mode even with EMS on (run_dosbox.sh turns
// it on), so this is the extender's raw path on a machine we do not model.
//
// The command lines are rows of the tool's table (tests/common/zefo_cases.h),
// the one pcemu is held to in tests/e2e: both machines answer every row with
// the same screen and exit code, so they agree with each other.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/common/dosbox.h"
#include "tests/common/idlecheck.h"
#include "tests/common/process.h"
#include "tests/common/zefo_cases.h"

namespace {

const std::string kZefo = KUMEL_ZEFO_EXE;
const std::string kProbe = KUMEL_PROBE_EXE;

std::string trimmed(const std::string& line) {
  size_t end = line.find_last_not_of(' ');
  return end == std::string::npos ? "" : line.substr(0, end + 1);
}

// SCRDUMP's text dump as 25 rows, trailing blanks trimmed.
std::vector<std::string> dump_rows(const std::string& dump) {
  std::vector<std::string> rows;
  for (size_t row = 0; row < 25; ++row)
    rows.push_back(trimmed(row * 82 + 80 <= dump.size() ? dump.substr(row * 82, 80) : ""));
  return rows;
}

std::vector<std::string> padded(std::vector<std::string> rows) {
  rows.resize(25);
  return rows;
}

const zefo_cases::Case& table_row(const std::string& name) {
  static const std::vector<zefo_cases::Case> table = zefo_cases::cases();
  for (const zefo_cases::Case& c : table)
    if (name == c.name) return c;
  throw std::runtime_error("no row '" + name + "' in the table");
}

TEST(ZefoExeInDosbox, CommandLinesAgreeWithTheTable) {
  struct Row {
    const char* name;   // of the table row
    bool cursor_shown;  // the run ends with the mouse cursor on the screen
  };
  const std::vector<Row> rows = {
      {"usage", false},
      {"text after the digits", false},
      {"invalid after ON shows nothing", false},
      {"no arguments sets only the ratios", false},
      {"fixed apply order", false},
      {"options in one argument", true},
  };
  // IDLECHK first and last: the largest free block is the same after all
  // the runs, so nothing stayed behind.
  std::vector<dos_test::DosStep> steps = {{KUMEL_IDLECHK_COM, ""}};
  for (size_t i = 0; i < rows.size(); ++i) {
    std::string n = std::to_string(i);
    steps.push_back({"", "cls"});
    steps.push_back({kZefo, table_row(rows[i].name).tail});
    steps.push_back({KUMEL_SCRDUMP_COM, "C:\\S" + n + ".TXT"});
    steps.push_back({KUMEL_SCRDUMP_COM, "/r C:\\R" + n + ".BIN"});
  }
  steps.push_back({KUMEL_IDLECHK_COM, ""});
  dos_test::DosboxSession box = dos_test::run_in_dosbox("zefo_table", steps);
  ASSERT_EQ(box.status, 0) << "DOSBox did not end normally (124: it hung)\n" << box.log;
  std::vector<dos_test::IdleCheck> before = dos_test::idle_checks(dos_test::split_lines(box.outputs.front()));
  std::vector<dos_test::IdleCheck> after = dos_test::idle_checks(dos_test::split_lines(box.outputs.back()));
  ASSERT_EQ(before.size(), 1u) << box.outputs.front();
  ASSERT_EQ(after.size(), 1u) << box.outputs.back();
  EXPECT_EQ(after[0].at("free"), before[0].at("free")) << "memory given back";

  for (size_t i = 0; i < rows.size(); ++i) {
    const zefo_cases::Case& c = table_row(rows[i].name);
    SCOPED_TRACE(std::string(c.name) + ": [" + c.tail + "]");
    std::string n = std::to_string(i);
    EXPECT_EQ(box.exit_codes[4 * i + 2], c.exit_code);
    EXPECT_EQ(box.outputs[4 * i + 2], "") << "the text goes to the screen, not to standard output";
    EXPECT_EQ(dump_rows(dos_test::read_file(box.scratch + "/S" + n + ".TXT")), padded(c.screen));
    // Every cell keeps the colours of the cell under the cursor at start-up
    // but the one under a shown mouse cursor: DOSBox's driver draws it there
    // (with its own masks until the mouse moves), the proof that the
    // requests reached a driver we did not write through the raw path.
    std::string raw = dos_test::read_file(box.scratch + "/R" + n + ".BIN");
    ASSERT_EQ(raw.size(), 4000u);
    int other_colours = 0;
    for (size_t cell = 0; cell < 2000; ++cell) other_colours += raw[2 * cell + 1] != '\x07';
    EXPECT_EQ(other_colours, rows[i].cursor_shown ? 1 : 0);
  }
}

TEST(ZefoExeInDosbox, WithoutADriverTheMessageAndExitCode1) {
  // U: INT 33h at an IRET, the reset answers AX = 0; N: INT 33h at
  // 0000:0000, which ZEFO must not raise at all (it would jump into the
  // vector table).
  for (const char* how : {"U", "N"}) {
    SCOPED_TRACE(how);
    dos_test::DosboxSession box = dos_test::run_in_dosbox(
        std::string("zefo_nodriver_") + how,
        {{KUMEL_IDLECHK_COM, how}, {"", "cls"}, {kZefo, "on /?"}, {KUMEL_SCRDUMP_COM, "C:\\S.TXT"}});
    ASSERT_EQ(box.status, 0) << box.log;
    EXPECT_EQ(box.exit_codes[2], 1);
    EXPECT_EQ(dump_rows(dos_test::read_file(box.scratch + "/S.TXT")), padded({"Gestore del mouse assente"}));
  }
}

// The extender itself, through PROBE.EXE: which path it took, a pointer
// argument through the transfer buffer, and CPU exceptions reported with the
// faulting instruction's EIP instead of a reboot, the machine going on after
// each.
TEST(ZefoExeInDosbox, ExtenderRawPathAndExceptionReports) {
  // IF ERRORLEVEL n means "n or more"; 255 is the top.
  auto exact_code = [](int step, int code) {
    std::string test = "if errorlevel " + std::to_string(code);
    if (code < 255) test += " if not errorlevel " + std::to_string(code + 1);
    return dos_test::DosStep{"", test + " echo " + std::to_string(code) + "> C:\\X" + std::to_string(step) + ".TXT"};
  };
  dos_test::DosboxSession box = dos_test::run_in_dosbox(
      "zefo_extender", {{"", "cls"},
                        {kProbe, "MODE"},
                        {kProbe, "BUFFER"},
                        {kProbe, "DIV0"},
                        exact_code(3, 255),
                        {kProbe, "UD"},
                        exact_code(5, 255),
                        {kProbe, "GP"},
                        exact_code(7, 255),
                        {kProbe, "EXIT 7"},
                        exact_code(9, 7),
                        {KUMEL_SCRDUMP_COM, "C:\\S.TXT"}});
  ASSERT_EQ(box.status, 0) << "DOSBox did not end normally (124: it hung)\n" << box.log;
  std::vector<std::string> screen = dump_rows(dos_test::read_file(box.scratch + "/S.TXT"));

  // The run_dosbox.sh configuration has EMS on: the ems=true case, where a
  // DOS with an EMS manager in V86 mode would get our V86 message; DOSBox
  // stays in real mode and the raw path runs.
  EXPECT_EQ(screen[0], "RAW EMS");
  EXPECT_EQ(box.outputs[2], "BUFFER OK ") << "INT 21h AH=09h found the text in the transfer buffer";
  EXPECT_EQ(screen[1], "80") << "the BIOS data area read through the conventional-memory selector";

  const std::regex announced("EIP=([0-9A-F]{8})");
  const int vectors[] = {0, 6, 13};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE("exception " + std::to_string(vectors[k]));
    std::smatch m;
    const std::string& before = screen[size_t(2 + 2 * k)];
    ASSERT_TRUE(std::regex_match(before, m, announced)) << before;
    EXPECT_EQ(screen[size_t(3 + 2 * k)], "Eccezione " + std::to_string(vectors[k]) + " a EIP=" + m[1].str());
    EXPECT_EQ(dos_test::read_file(box.scratch + "/X" + std::to_string(3 + 2 * k) + ".TXT"), "255\r\n");
  }
  EXPECT_EQ(dos_test::read_file(box.scratch + "/X9.TXT"), "7\r\n") << "exit codes pass through";
  EXPECT_EQ(screen[8], "");
}

}  // namespace
