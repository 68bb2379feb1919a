// EDITDEMO.EXE in pcemu: the real binary (extender, DOS archive) held to the
// editor's table (tests/common/editor_cases.h), the same the library is held
// to on the host seam and DOSBox on its key rows. Each row is typed twice:
// by pcemu's scripted input (--input), mouse rows included, and, for the key
// rows, by the program itself into the BIOS buffer (/K), as in DOSBox.
#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/editor_cases.h"
#include "tests/common/pcemu.h"

namespace {

const std::string kDemo = KUMEL_EDITDEMO_EXE;

struct Run {
  const editor_cases::Case* row;
  dos_test::PcemuRun pc;
};

// AX of every request after the reset.
std::string requests(const dos_test::Json& report) {
  std::ostringstream out;
  std::vector<const dos_test::Json*> calls = dos_test::calls_in_step(report, 0);
  for (size_t i = 1; i < calls.size(); ++i) out << (i > 1 ? " " : "") << std::hex << (*calls[i])["ax"].as_int();
  return out.str();
}

void check(const editor_cases::Case& c, const dos_test::PcemuRun& pc) {
  ASSERT_EQ(pc.status, 0) << pc.raw;
  const dos_test::Json& report = pc.report;
  EXPECT_EQ(report["exit_code"].as_int(), 0) << pc.raw;
  std::vector<std::string> rows = dos_test::screen_rows(report);
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[0], c.field);
  std::vector<std::string> printed = editor_cases::demo_report(c);
  EXPECT_EQ(rows[1], printed[0]);
  EXPECT_EQ(rows[2], printed[1]);
  EXPECT_EQ(requests(report), c.requests);
}

// Runs every row in a pcemu of its own, a few at a time.
template <typename Flags>
void run_rows(const std::vector<editor_cases::Case>& rows, Flags flags_of, bool keys_by_program) {
  for (size_t first = 0; first < rows.size(); first += 6) {
    std::vector<std::future<dos_test::PcemuRun>> batch;
    for (size_t i = first; i < rows.size() && i < first + 6; ++i) {
      const editor_cases::Case& c = rows[i];
      std::string line = kDemo + editor_cases::demo_tail(c);
      if (keys_by_program) {
        int count = 0;
        line += " /K " + editor_cases::demo_keys(c, &count);
      }
      batch.push_back(std::async(std::launch::async, [line, flags = flags_of(c)] {
        return dos_test::run_pcemu({line}, flags);
      }));
    }
    for (size_t k = 0; k < batch.size(); ++k) {
      SCOPED_TRACE(rows[first + k].name);
      check(rows[first + k], batch[k].get());
    }
  }
}

TEST(EditDemo, SessionsTypedByPcemu) {
  run_rows(editor_cases::cases(), [](const editor_cases::Case& c) {
    std::vector<std::string> flags;
    for (const std::string& step : c.steps) {
      flags.push_back("--input");
      flags.push_back(step);
    }
    return flags;
  }, false);
}

TEST(EditDemo, KeySessionsTypedByTheProgramItself) {
  std::vector<editor_cases::Case> rows;
  for (const editor_cases::Case& c : editor_cases::cases())
    if (c.dosbox) rows.push_back(c);
  run_rows(rows, [](const editor_cases::Case&) { return std::vector<std::string>{}; }, true);
}

TEST(EditDemo, AProgramWaitingForAKeyThatNeverComesEndsTheRun) {
  dos_test::PcemuRun pc = dos_test::run_pcemu({kDemo + " 1 79 0 1"}, {"--input", "keys ab"});
  ASSERT_EQ(pc.status, 3) << pc.raw;
  EXPECT_NE(pc.raw.find("keyboard polled 10000 times in a row (INT 16h AH=11h) with no keystroke left in the script"),
            std::string::npos)
      << pc.raw;
}

// DELAY2(100) on the CPU runner, where the clock moves with the instructions
// run: it ends at the first reading more than 100 hundredths after its start,
// a tick (5 or 6 hundredths) at most past that, begun at noon or half a
// second before midnight alike.
TEST(EditDemo, Delay2WaitsItsWholeTimeAcrossMidnight) {
  for (const char* start : {"12:00:00.00", "23:59:59.50"}) {
    SCOPED_TRACE(start);
    dos_test::PcemuRun pc = dos_test::run_pcemu({kDemo + " 1 79 0 0 /D 100"}, {"--time", start, "--input", "keys {Enter}"});
    ASSERT_EQ(pc.status, 0) << pc.raw;
    std::string row = dos_test::screen_rows(pc.report)[0];
    long before = 0, after = 0;
    ASSERT_EQ(std::sscanf(row.c_str(), "TIME100 %ld -> %ld", &before, &after), 2) << row;
    long waited = (after - before + 8640000) % 8640000;
    EXPECT_GT(waited, 100);
    EXPECT_LE(waited, 106);
  }
}

TEST(EditDemo, AWrongArgumentGivesTheUsageAndExitCode1) {
  for (const char* tail : {" x", " 1 2 3 4 5 6 7 text more", " 1 79 0 2", " /K", " 1 /K \\12"}) {
    SCOPED_TRACE(tail);
    dos_test::PcemuRun pc = dos_test::run_pcemu({kDemo + tail});
    ASSERT_EQ(pc.status, 0) << pc.raw;
    EXPECT_EQ(pc.report["exit_code"].as_int(), 1);
    EXPECT_EQ(dos_test::screen_rows(pc.report)[0].substr(0, 13), "Uso: EDITDEMO");
  }
}

}  // namespace
