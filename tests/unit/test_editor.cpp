// READSTRING on the emulated PC through the host seam: the table of editing
// sessions (tests/common/editor_cases.h, which EDITDEMO.EXE is held to as
// well), a release made before the call, and random sessions that must end
// with the editor's invariants kept.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "emu/pc/input/steps.h"
#include "emu/pc/machine.h"
#include "kumel32/editor.h"
#include "platform/console.h"
#include "platform/host/host.h"
#include "platform/mouse.h"
#include "oracles/editor.h"
#include "support.h"
#include "tests/common/editor_cases.h"

namespace {

using test_support::bytes;
using test_support::str;

struct Outcome {
  std::string text;
  kumel32::BYTE lastu = 0, lastd = 0, posto = 0;
  bool ins = false;
};

// A fresh PC with the console set up, the driver reset and the steps queued.
class Editing {
 public:
  explicit Editing(const std::vector<std::string>& steps) {
    platform::host::attach(&m);
    platform::console_setup();
    platform::INITMOUSE();
    for (const std::string& step : steps) {
      std::string error;
      EXPECT_TRUE(emu::add_input_step(m, step, &error)) << step << ": " << error;
    }
  }
  ~Editing() { platform::host::attach(nullptr); }

  Outcome run(const editor_cases::Case& c) {
    Outcome o;
    o.ins = c.ins;
    o.posto = kumel32::BYTE(c.posto);
    kumel32::ShortString result = kumel32::READSTRING(bytes(c.text), kumel32::BYTE(c.xstart), kumel32::BYTE(c.xtot),
                                                      kumel32::BYTE(c.status), c.mouse, c.avanzate, o.ins, o.lastd,
                                                      o.lastu, o.posto);
    o.text = str(result);
    return o;
  }

  // AX of every request after the reset.
  std::string requests() const {
    std::ostringstream out;
    for (size_t i = 1; i < m.mouse.calls.size(); ++i) out << (i > 1 ? " " : "") << std::hex << m.mouse.calls[i].ax;
    return out.str();
  }
  uint16_t cursor_shape() const { return m.memory.read16(emu::kBiosData + emu::bda::kCursorShape); }

  emu::Machine m;
};

TEST(Editor, SessionsOfTheTable) {
  for (const editor_cases::Case& c : editor_cases::cases()) {
    SCOPED_TRACE(c.name);
    Editing e(c.steps);
    Outcome o = e.run(c);
    EXPECT_EQ(o.text, c.result);
    EXPECT_EQ(o.lastu, c.lastu);
    EXPECT_EQ(o.lastd, c.lastd);
    EXPECT_EQ(o.posto, c.posto_out);
    EXPECT_EQ(o.ins, c.ins_out);
    EXPECT_EQ(test_support::row_text(e.m, 1), c.field);
    EXPECT_EQ(e.requests(), c.requests);
    // The cursor ends at the column POSTO gives, with the shape of the mode.
    EXPECT_EQ(e.m.video.cursor_column(), c.posto_out);
    EXPECT_EQ(e.m.video.cursor_row(), 1);
    EXPECT_EQ(e.cursor_shape(), c.ins_out ? 0x010A : 0x090A);
    EXPECT_TRUE(e.m.keyboard.empty()) << "every key of the script was taken";
  }
}

TEST(Editor, TheCallersVariablesAreNotNormalised) {
  // READSTRING takes XSTART, XTOT and STATUS by value: the caller's stay.
  Editing e({"keys {Enter}"});
  kumel32::BYTE xstart = 0, xtot = 80, status = 3, lastd = 9, lastu = 9, posto = 0;
  bool ins = false;
  kumel32::READSTRING(bytes(""), xstart, xtot, status, false, false, ins, lastd, lastu, posto);
  EXPECT_EQ(xstart, 0);
  EXPECT_EQ(xtot, 80);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(posto, 1);
}

// A quirk kept on purpose, as the rules have it: overwrite tests the
// console's cursor column, which stays behind the set-up text (column 5 for
// abcd at 1) until a key places the cursor. Ins alone does not move it, so
// the first x (5 is not left of XTOT 5) is dropped; its redraw places the
// cursor at POSTO's column 1, and the second x replaces the a.
TEST(Editor, OverwriteTestsTheConsolesColumnBeforeTheCursorIsPlaced) {
  editor_cases::Case c{"", "abcd", 1, 5, 0, false, false, false, 1, {}, "", 0, 0, 0, false, "", "", false};
  Editing e({"keys {Ins}"});
  e.m.keyboard.push_action([&e] { EXPECT_EQ(e.m.video.cursor_column(), 5) << "Ins did not move the cursor"; });
  e.m.keyboard.push_text("x");
  e.m.keyboard.push_action([&e] { EXPECT_EQ(e.m.video.cursor_column(), 1) << "the redraw placed it"; });
  e.m.keyboard.push_text("x\r");
  Outcome o = e.run(c);
  EXPECT_EQ(o.text, "xbcd");
  EXPECT_EQ(o.posto, 2);
}

TEST(Editor, AReleaseMadeBeforeTheCallIsTakenAtTheFirstPass) {
  editor_cases::Case c{"", "abc", 10, 20, 0, true, true, false, 0, {}, "", 0, 0, 0, false, "", "", false};
  Editing e({});
  e.m.mouse.move(0, 80);
  e.m.mouse.press(0);
  e.m.mouse.release(0);
  Outcome o = e.run(c);
  EXPECT_EQ(o.lastu, 1);
  EXPECT_EQ(o.lastd, 11);
  EXPECT_EQ(o.text, "abc");
}

// Random sessions: keys of every kind, Alt held at times, the mouse moving
// and clicking, always ending with Enter. Whatever happens, the result is
// no longer than the field allows (or than it came), and the cursor stands
// on a character or just past the last.
TEST(Editor, RandomSessionsKeepTheInvariants) {
  std::mt19937 rng(12);
  const char* const kKeys[] = {"{Home}", "{End}", "{Left}", "{Right}", "{Ins}", "{Del}", "{Backspace}", "{Esc}",
                               "{Tab}", "{Ctrl-A}", "{F1}", "{GreyLeft}", "{Alt-X}", "a", "Z", "{{", "~",
                               "\xE9", "\x7F", " "};
  for (int round = 0; round < 2000; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    editor_cases::Case c{"", "", int(rng() % 90), int(rng() % 90), int(rng() % 4), rng() % 2 == 0, rng() % 4 == 0,
                         rng() % 2 == 0, int(rng() % 30), {}, "", 0, 0, 0, false, "", "", false};
    c.text = std::string(rng() % 40, 'q');
    std::vector<std::string> steps;
    for (int k = int(rng() % 40); k > 0; --k) {
      switch (rng() % 8) {
        case 0: steps.push_back("mouse move " + std::to_string(rng() % 640) + " " + std::to_string(rng() % 16)); break;
        case 1: steps.push_back("mouse click left"); break;
        case 2: steps.push_back(rng() % 2 ? "hold alt" : "release alt"); break;
        default: steps.push_back(std::string("keys ") + kKeys[rng() % (sizeof kKeys / sizeof *kKeys)]);
      }
    }
    steps.push_back("release alt");
    steps.push_back("keys {Enter}");
    Editing e(steps);
    Outcome o = e.run(c);
    int xstart = (c.xstart == 0 || c.xstart > 79) ? 1 : c.xstart;
    int xtot = (c.xtot == 0 || c.xtot > 79) ? 79 : c.xtot;
    size_t allowed = std::max<size_t>(c.text.size(), size_t(std::max(0, xtot - xstart)));
    EXPECT_LE(o.text.size(), allowed);
    EXPECT_GE(o.posto, xstart);
    EXPECT_LE(o.posto, xstart + int(o.text.size()));
  }
}

// Random key sessions on texts that fit, held to the model of the rules
// (tests/unit/oracles/editor.h): the text, LASTU, LASTD, POSTO and the mode.
TEST(Editor, RandomKeySessionsAgreeWithTheModel) {
  std::mt19937 rng(1203);
  const uint16_t kKeys[] = {0x4700, 0x4F00, 0x4B00, 0x4D00, 0x5200, 0x5300, 0x0E08, 0x011B, 0x0F09, 0x1E01,
                            0x3B00, 0x4BE0, 0x2D00, 0x0061, 0x005A, 0x0031, 0x00E9, 0x007F, 0x0020, 0x00E0};
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int xstart = int(rng() % 82), xtot = int(rng() % 82);
    int first = (xstart == 0 || xstart > 79) ? 1 : xstart;
    std::string text(rng() % size_t(80 - first), 'q');
    for (char& c : text) c = char('a' + rng() % 26);
    editor_cases::Case c{"", text, xstart, xtot, int(rng() % 4), false, rng() % 3 == 0, rng() % 2 == 0,
                         int(rng() % 90), {}, "", 0, 0, 0, false, "", "", false};
    std::vector<oracle::EditorKey> keys;
    Editing e({});
    bool alt = false;
    for (int k = int(rng() % 30); k > 0; --k) {
      if (rng() % 6 == 0) {
        alt = !alt;
        e.m.keyboard.push_action([&m = e.m, alt] { m.memory.write8(emu::kBiosData + emu::bda::kShiftFlags, alt ? 8 : 0); });
      }
      keys.push_back({kKeys[rng() % (sizeof kKeys / sizeof *kKeys)], alt});
      e.m.keyboard.push_key(keys.back().key);
    }
    e.m.keyboard.push_action([&m = e.m] { m.memory.write8(emu::kBiosData + emu::bda::kShiftFlags, 0); });
    keys.push_back({0x1C0D, false});
    e.m.keyboard.push_key(0x1C0D);
    oracle::EditorOutcome want = oracle::edit_line(c.text, c.xstart, c.xtot, c.status, c.avanzate, c.ins, c.posto, keys);
    Outcome got = e.run(c);
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ(got.lastu, want.lastu);
    EXPECT_EQ(got.lastd, want.lastd);
    EXPECT_EQ(got.posto, want.column);
    EXPECT_EQ(got.ins, want.ins);
  }
}

}  // namespace

