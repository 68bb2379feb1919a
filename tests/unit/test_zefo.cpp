// The tool on the emulated PC, through the same path pcemu takes.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "emu/pc/machine.h"
#include "platform/host/host.h"
#include "tests/common/zefo_cases.h"

namespace {

using zefo_cases::Request;

// A screen row as the program left it: the mouse's text cursor lifted off.
std::string trimmed_row(const emu::Machine& m, int row) {
  std::string line = m.video.screen_line(row);
  // drawn_at is a byte address with two bytes per cell, while row counts from 1. In 80 columns, a
  // cursor at byte offset 2000 is cell 1000, so row index 12 and column index 40: screen row 13,
  // column 41.
  if (m.mouse.drawn && (m.mouse.drawn_at - emu::kTextVideo) / 2 / emu::kColumns == unsigned(row - 1))
    line[(m.mouse.drawn_at - emu::kTextVideo) / 2 % emu::kColumns] = char(m.mouse.saved_cell & 0xFF);
  size_t end = line.find_last_not_of(' ');
  return end == std::string::npos ? "" : line.substr(0, end + 1);
}

std::vector<Request> requests_after_reset(const emu::Machine& m) {
  std::vector<Request> out;
  // Starts at 1 to leave out the reset, which the caller checks on its own.
  for (size_t i = 1; i < m.mouse.calls.size(); ++i) {
    const emu::MouseCall& c = m.mouse.calls[i];
    out.push_back({c.ax, c.bx, c.cx, c.dx});
  }
  return out;
}

// Rows past the end of want must be blank, so stray output fails too.
void expect_screen(const emu::Machine& m, const std::vector<std::string>& want) {
  for (int row = 1; row <= emu::kRows; ++row) {
    std::string expected = row <= int(want.size()) ? want[row - 1] : "";
    EXPECT_EQ(trimmed_row(m, row), expected) << "row " << row;
  }
}

TEST(Zefo, CommandLineTable) {
  for (const zefo_cases::Case& c : zefo_cases::cases()) {
    SCOPED_TRACE(std::string(c.name) + ": [" + c.tail + "]");
    emu::Machine m;
    int code = platform::host::run_program(m, c.tail, program_main);
    EXPECT_EQ(code, c.exit_code);
    // Must be an ASSERT, since the next line indexes calls[0].
    ASSERT_FALSE(m.mouse.calls.empty());
    EXPECT_EQ(m.mouse.calls[0].ax, 0) << "the reset comes first";
    EXPECT_EQ(requests_after_reset(m), c.requests);
    expect_screen(m, c.screen);
    // After a message the cursor stands at the start of the next line.
    EXPECT_EQ(m.video.cursor_column(), 1);
    EXPECT_EQ(m.video.cursor_row(), int(c.screen.size()) + 1);
  }
}

TEST(Zefo, NoDriverStopsBeforeTheArguments) {
  // With a driver these tails would lead to different results; program_main tests MouseFound
  // before it reads an argument, so here they all end in ERR(1).
  for (const char* tail : {"/?", "on", "", "/x"}) {
    SCOPED_TRACE(tail);
    emu::Machine m(emu::MachineOptions{false});
    EXPECT_EQ(platform::host::run_program(m, tail, program_main), 1);
    expect_screen(m, {"Gestore del mouse assente"});
    EXPECT_TRUE(m.mouse.calls.empty());
  }
}

TEST(Zefo, SettingsStayInTheDriver) {
  emu::Machine m;
  // The first argument holds two options without a blank: TESTA_CODA splits it at the slash into
  // ON and /A219.
  ASSERT_EQ(platform::host::run_program(m, "on/a219 /o4", program_main), 0);
  EXPECT_TRUE(m.mouse.visible());
  // The driver ANDs the cell with the screen mask and XORs in the cursor mask: 0x07xx becomes
  // 0x0700, then 0x07DB.
  EXPECT_EQ(m.mouse.screen_mask, 0xFF00);
  EXPECT_EQ(m.mouse.cursor_mask, 219);
  EXPECT_EQ(m.mouse.ratio_h, 4);
  // /V was not given, yet the speed request carries both ratios, so the default 16 is sent.
  EXPECT_EQ(m.mouse.ratio_v, 16);
  // The software cursor shows 219 in the cell's own colours at the centre.
  EXPECT_EQ(m.video.cell(41, 13), 0x07DB);
}

TEST(Zefo, MessageStartsOnALineOfItsOwn) {
  emu::Machine m;
  // put_cell and set_cursor count from 0; cell and trimmed_row count from 1.
  m.video.put_cell(0, 4, 'C', 0x1E);
  m.video.put_cell(1, 4, '>', 0x1E);
  m.video.set_cursor(2, 4);  // column 3, row 5, on a yellow-on-blue cell
  m.video.put_cell(2, 4, ' ', 0x1E);
  EXPECT_EQ(platform::host::run_program(m, "/x", program_main), 1);
  EXPECT_EQ(trimmed_row(m, 5), "C>");
  EXPECT_EQ(trimmed_row(m, 6), "Opzione non valida: /X");
  EXPECT_EQ(m.video.cell(1, 6) >> 8, 0x1E) << "written in the colours under the cursor at start-up";
  EXPECT_EQ(m.video.cursor_row(), 7);
}

TEST(Zefo, UsageScrollsAtTheBottom) {
  emu::Machine m;
  m.video.put_cell(0, 24, 'C', 0x07);
  m.video.put_cell(1, 24, '>', 0x07);
  m.video.set_cursor(2, 24);
  EXPECT_EQ(platform::host::run_program(m, "/?", program_main), 1);
  std::vector<std::string> want = zefo_cases::usage_screen();
  // Thirteen line advances scroll the prompt from row 25 to row 12: one to leave its line, eleven
  // for the usage lines, and one more because the /A line fills all 80 columns and wraps.
  EXPECT_EQ(trimmed_row(m, 25 - 13), "C>");
  for (int i = 0; i < 12; ++i) EXPECT_EQ(trimmed_row(m, 25 - 12 + i), want[i]) << i;
  EXPECT_EQ(trimmed_row(m, 25), "");
  EXPECT_EQ(m.video.cursor_row(), 25);
  EXPECT_EQ(m.video.cursor_column(), 1);
}

// Random command lines: no crash, exit 0 or 1, and after an exit 1 no request
// but the reset.
TEST(Zefo, RandomCommandLines) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 rng(20261222);
  const std::string alphabet = "/ONFAOV?onfaov0123456789$%+-ABCDEFxX \t\n\f\"'\x82\xDB";
  for (int round = 0; round < 4000; ++round) {
    std::string tail;
    int n = std::uniform_int_distribution<int>(0, 40)(rng);
    for (int i = 0; i < n; ++i) tail.push_back(alphabet[rng() % alphabet.size()]);
    SCOPED_TRACE("[" + tail + "]");
    emu::Machine m;
    int code = platform::host::run_program(m, tail, program_main);
    ASSERT_TRUE(code == 0 || code == 1);
    if (code == 1) {
      // Options are all parsed before the first request, so even "on /x" leaves just the reset.
      ASSERT_EQ(m.mouse.calls.size(), 1u);
    } else {
      // SETMOUSESPEED runs last and unconditionally, even for an empty tail.
      ASSERT_EQ(m.mouse.calls.back().ax, 0x0F);
    }
  }
}

}  // namespace
