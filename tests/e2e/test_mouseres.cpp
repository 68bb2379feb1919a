// MOUSERES.EXE in pcemu: the real binary on the emulated PC, as typed at its
// prompt, read back through pcemu's JSON report and, for what only the guest
// can see (vectors, registers, the chain), through IDLECHK.COM.
//
// pcemu raises INT 28h while its prompt waits, as MS-DOS does; the counts in
// IDLECHK's lines are only those of the interrupts it raised itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/common/idlecheck.h"
#include "tests/common/pcemu.h"

namespace {

using dos_test::IdleCheck;
using dos_test::Json;

const std::string kIdlechk = KUMEL_IDLECHK_COM;

struct PcRun {
  Json report;
  std::vector<std::string> rows;
  std::vector<IdleCheck> checks;
};

// Runs the steps in one emulated PC; a failed run fails the test.
PcRun run(const std::vector<std::string>& steps, bool mouse_driver = true) {
  dos_test::PcemuRun pc =
      dos_test::run_pcemu(steps, mouse_driver ? std::vector<std::string>{} : std::vector<std::string>{"--no-mouse"});
  PcRun r;
  EXPECT_EQ(pc.status, 0) << pc.raw;
  if (pc.status != 0) return r;
  r.report = pc.report;
  EXPECT_FALSE(r.report.has("aborted")) << pc.raw;
  EXPECT_EQ(r.report["runs"].size(), steps.size()) << pc.raw;
  r.rows = dos_test::screen_rows(r.report);
  r.checks = dos_test::idle_checks(r.rows);
  return r;
}

// Requests with this AX made during a step.
int requests(const Json& report, int step, int ax) {
  int n = 0;
  for (const Json* call : dos_test::calls_in_step(report, step)) n += (*call)["ax"].as_int() == ax;
  return n;
}

IdleCheck copies_in_front_of_sentinel(const char* shows) {
  return {{"vec28", "block:0020"}, {"newer", "0"}, {"shows", shows}, {"mouse", "0,0"},
          {"chain", "1,1"},        {"regs", "ok"}, {"flags", "ok"}};
}

TEST(MouseresInPcemu, WithoutDriverPrintsTheMessageAndKeepsNothing) {
  PcRun r = run({kIdlechk + " H", kIdlechk, "mouseres", kIdlechk}, /*mouse_driver=*/false);
  ASSERT_FALSE(r.rows.empty());
  const Json& mouseres = r.report["runs"][2];
  EXPECT_EQ(mouseres["exit_code"].as_int(), 0);
  EXPECT_EQ(mouseres["resident_bytes"].as_int(), 0);

  // CR LF before and after: the text starts a row and nothing follows it.
  int message_rows = 0;
  for (const std::string& row : r.rows) message_rows += row == "Gestore mouse assente.";
  EXPECT_EQ(message_rows, 1);

  // The vector still leads to the handler from before, nothing stayed
  // resident behind it, and the free memory is the same as before the run.
  ASSERT_EQ(r.checks.size(), 2u);
  IdleCheck untouched{{"vec28", "sentinel"}, {"newer", "0"}, {"shows", "0,0"}, {"mouse", "0,0"},
                      {"chain", "1,1"},      {"regs", "ok"}, {"flags", "ok"}};
  for (const IdleCheck& c : r.checks) {
    SCOPED_TRACE(dos_test::describe(c));
    EXPECT_EQ(dos_test::portable(c), untouched);
  }
  EXPECT_EQ(r.checks[0].at("free"), r.checks[1].at("free"));
}

TEST(MouseresInPcemu, WithDriverStaysResidentAndShowsAtEachIdleInterrupt) {
  PcRun r = run({kIdlechk + " H", "mouseres", kIdlechk, "idle 3"});
  ASSERT_EQ(r.report["runs"].size(), 4u);
  const Json& mouseres = r.report["runs"][1];
  EXPECT_EQ(mouseres["exit_code"].as_int(), 0);
  EXPECT_EQ(mouseres["resident_bytes"].as_int(), 512);
  for (const std::string& row : r.rows) EXPECT_EQ(row.find("Gestore"), std::string::npos) << row;

  // INT 28h points at offset 0 of the copy's image, in a block of 20h
  // paragraphs; one show request per interrupt; registers, flags and the
  // previous handler as they should be.
  ASSERT_EQ(r.checks.size(), 1u);
  SCOPED_TRACE(dos_test::describe(r.checks[0]));
  EXPECT_EQ(dos_test::portable(r.checks[0]), copies_in_front_of_sentinel("1,1"));

  // The driver's own log: the reset once, during the installation; then
  // exactly one show request for each of the three idle interrupts.
  EXPECT_EQ(requests(r.report, 1, 0x0000), 1);
  EXPECT_EQ(requests(r.report, 3, 0x0001), 3);
  EXPECT_EQ(dos_test::calls_in_step(r.report, 3).size(), 3u);
  EXPECT_TRUE(r.report["mouse"]["visible"].boolean);
}

TEST(MouseresInPcemu, RunTwiceKeepsTwoCopiesWithTheVectorAtTheNewest) {
  PcRun r = run({kIdlechk + " H", "mouseres", kIdlechk, "mouseres", kIdlechk, "idle 2"});
  ASSERT_EQ(r.report["runs"].size(), 6u);
  for (int step : {1, 3}) {
    SCOPED_TRACE("mouseres run in step " + std::to_string(step));
    EXPECT_EQ(r.report["runs"][size_t(step)]["exit_code"].as_int(), 0);
    EXPECT_EQ(r.report["runs"][size_t(step)]["resident_bytes"].as_int(), 512);
    EXPECT_EQ(requests(r.report, step, 0x0000), 1) << "each run resets the driver";
  }
  // newer=0 after the second run: INT 28h leads to the copy that no other
  // resident program follows, the newest; the older copy still answers
  // through the chain (two shows), and the sentinel behind both once.
  ASSERT_EQ(r.checks.size(), 2u);
  EXPECT_EQ(dos_test::portable(r.checks[0]), copies_in_front_of_sentinel("1,1"));
  EXPECT_EQ(dos_test::portable(r.checks[1]), copies_in_front_of_sentinel("2,2"));
  // pcemu's own view of the same: two blocks of 20h paragraphs, each its own
  // owner, and INT 28h at offset 0 of the image of the later one (PSP + 10h).
  std::vector<int> copies;
  for (const Json& block : r.report["memory"].array)
    if (block["name"].string == "MOUSERES" && block["owner"].as_int() == block["segment"].as_int() &&
        block["paragraphs"].as_int() == 0x20)
      copies.push_back(block["segment"].as_int());
  ASSERT_EQ(copies.size(), 2u) << "resident copies";
  for (const Json& v : r.report["vectors"].array) {
    if (v["vector"].as_int() != 0x28) continue;
    EXPECT_EQ(v["segment"].as_int(), std::max(copies[0], copies[1]) + 0x10);
    EXPECT_EQ(v["offset"].as_int(), 0);
  }
  EXPECT_EQ(requests(r.report, 5, 0x0001), 4) << "two idle interrupts, two copies";
  EXPECT_EQ(dos_test::calls_in_step(r.report, 5).size(), 4u);
}

TEST(MouseresInPcemu, ShowsTheCursorAgainAfterAProgramHidIt) {
  PcRun r = run({"mouseres", "zefo off", "idle 1"});
  ASSERT_EQ(r.report["runs"].size(), 3u);
  EXPECT_EQ(r.report["runs"][1]["exit_code"].as_int(), 0);
  EXPECT_GE(requests(r.report, 1, 0x0002), 1) << "zefo off hides the cursor";

  // ZEFO's own reset and hide leave the driver's counter two shows away
  // from visible; the prompt's idle interrupt after ZEFO gives one, the
  // idle step the other.
  const auto& calls = r.report["mouse"]["calls"].array;
  size_t zefo_last = calls.size();
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i]["ax"].as_int() == 0x000F) zefo_last = i;
  ASSERT_LT(zefo_last, calls.size());
  size_t shows_after_zefo = 0;
  for (size_t i = zefo_last + 1; i < calls.size(); ++i) shows_after_zefo += calls[i]["ax"].as_int() == 0x0001;
  EXPECT_EQ(shows_after_zefo, 2u) << "one show per idle interrupt after ZEFO ended";
  EXPECT_EQ(requests(r.report, 2, 0x0001), 1) << "the idle step itself shows the cursor";
  EXPECT_TRUE(r.report["mouse"]["visible"].boolean);
}

}  // namespace
