// ZEFO.EXE in DOSBox on command lines beyond the table: a real DOS we did not
// write, the extender's raw path, held to the host build of the same source
// on the emulated PC (the screen text and the exit code; DOSBox's own mouse
// driver keeps its call log to itself). The fixed rows of the table are in
// tests/dosbox/test_dosbox_zefo.cpp; this one needs the host build linked.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "emu/pc/machine.h"
#include "platform/host/host.h"
#include "tests/common/dosbox.h"
#include "tests/common/process.h"

namespace {

// A screen row of the emulated PC as SCRDUMP writes it (80 characters), with
// the mouse's text cursor lifted off: DOSBox's driver draws with its own
// masks until the mouse moves, so its cell keeps the character.
std::string row_of(const emu::Machine& m, int row) {
  std::string line = m.video.screen_line(row);
  if (m.mouse.drawn && (m.mouse.drawn_at - emu::kTextVideo) / 2 / emu::kColumns == unsigned(row - 1))
    line[(m.mouse.drawn_at - emu::kTextVideo) / 2 % emu::kColumns] = char(m.mouse.saved_cell & 0xFF);
  return line;
}

TEST(ZefoExeInDosbox, AgreesWithTheHostBuildOnRandomCommandLines) {
  // No tab, form feed or line feed (a batch line cannot carry them), no "%",
  // "<", ">" or "|" (the batch would act on them), and an even number of
  // double quotes (DOSBox's shell would take the redirection of the output
  // into an open quote).
  std::mt19937 rng(20261222);
  const std::string alphabet = "/ONFAOV?onfaov0123456789$+-ABCDEFxX  \"'\x82\xDB";
  std::vector<std::string> tails;
  while (tails.size() < 60) {
    std::string tail;
    int n = std::uniform_int_distribution<int>(1, 50)(rng);
    for (int i = 0; i < n; ++i) tail.push_back(alphabet[rng() % alphabet.size()]);
    if (std::count(tail.begin(), tail.end(), '"') % 2 == 0) tails.push_back(tail);
  }
  const std::string zefo = KUMEL_ZEFO_EXE;
  std::vector<dos_test::DosStep> steps;
  for (size_t i = 0; i < tails.size(); ++i) {
    steps.push_back({"", "cls"});
    steps.push_back({zefo, tails[i]});
    steps.push_back({KUMEL_SCRDUMP_COM, "C:\\S" + std::to_string(i) + ".TXT"});
  }
  dos_test::DosboxSession box = dos_test::run_in_dosbox("zefo_random", steps);
  ASSERT_EQ(box.status, 0) << "DOSBox did not end normally (124: it hung)\n" << box.log;
  for (size_t i = 0; i < tails.size(); ++i) {
    SCOPED_TRACE("[" + tails[i] + "]");
    emu::Machine host;
    int code = platform::host::run_program(host, tails[i], program_main);
    EXPECT_EQ(box.exit_codes[3 * i + 1], code == 0 ? 0 : 1);
    std::string dump = dos_test::read_file(box.scratch + "/S" + std::to_string(i) + ".TXT");
    ASSERT_EQ(dump.size(), 25u * 82u);
    for (int row = 1; row <= emu::kRows; ++row)
      EXPECT_EQ(dump.substr(size_t(row - 1) * 82, 80), row_of(host, row)) << "row " << row;
  }
}

}  // namespace
