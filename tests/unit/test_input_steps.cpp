// Scripted input: named keys, the step language, and when an action between
// keys happens (once the program has taken every key before it and asks
// again; a status request then finds nothing, a read waits for it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emu/pc/bios/key_names.h"
#include "emu/pc/input/steps.h"
#include "emu/pc/machine.h"
#include "support.h"

namespace {

using test_support::call;
using test_support::regs;

// Ordinary characters carry no scan code, so a is 0x0061, while a named key has its scan code in
// the high byte and its character, if it has one, in the low byte: {Enter} is 0x1C0D. In the last
// row "{{" gives one brace and the "}" after it stands for itself.
TEST(InputSteps, KeyTexts) {
  struct Row { const char* text; std::vector<uint16_t> keys; };
  const Row rows[] = {
      {"ab", {0x0061, 0x0062}},
      {"{Enter}{esc}{TAB}{Backspace}", {0x1C0D, 0x011B, 0x0F09, 0x0E08}},
      {"{Ins}{Del}{Home}{End}{Left}{Right}", {0x5200, 0x5300, 0x4700, 0x4F00, 0x4B00, 0x4D00}},
      {"{GreyLeft}{GreyDel}", {0x4BE0, 0x53E0}},
      {"{F1}{F10}{F11}{F12}", {0x3B00, 0x4400, 0x8500, 0x8600}},
      {"{Alt-X}{Alt-a}{Alt-1}{Alt-0}{Alt-F1}", {0x2D00, 0x1E00, 0x7800, 0x8100, 0x6800}},
      {"{Ctrl-A}{Ctrl-M}", {0x1E01, 0x320D}},
      {"{0x1234}{{}", {0x1234, '{', '}'}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    std::vector<uint16_t> keys;
    std::string error;
    ASSERT_TRUE(emu::parse_key_text(r.text, &keys, &error)) << error;
    EXPECT_EQ(keys, r.keys);
  }
}

// "keys a{Bogus}" is the telling row: its first key is good, yet a must not be queued, so the text
// has to be parsed to its end before anything reaches the keyboard.
TEST(InputSteps, WrongStepsAreRefusedAndQueueNothing) {
  const char* const rows[] = {"keys a{Bogus}", "keys {Enter", "keys {GreyF1}", "keys {F13}", "keys {Alt-}",
                              "keys {0x12}", "hold meta", "release", "mouse move 1", "mouse move a b",
                              "mouse press thumb", "mouse wiggle left", "type abc", ""};
  for (const char* step : rows) {
    SCOPED_TRACE(step);
    emu::Machine m;
    std::string error;
    EXPECT_FALSE(emu::add_input_step(m, step, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(m.keyboard.empty());
    // INT 16h AH=11h sets the zero flag when no key waits, so the refusal is also seen as a
    // program would see it.
    EXPECT_TRUE(call(m, 0x16, regs(0x1100)).zero());
  }
}

TEST(InputSteps, AnActionHappensWhenTheKeysBeforeItAreTaken) {
  emu::Machine m;
  std::string error;
  for (const char* step : {"keys a", "hold alt", "mouse move 80 16", "mouse click left", "keys b"})
    ASSERT_TRUE(emu::add_input_step(m, step, &error)) << error;
  // AH=02h returns the shift flags in AL without taking a key.
  auto flags = [&] { return call(m, 0x16, regs(0x0200)).al(); };
  // The count is of keys: a and b are both in it, although three actions stand between them.
  EXPECT_EQ(m.keyboard.waiting(), 2u);
  EXPECT_EQ(call(m, 0x16, regs(0x1100)).ax(), 0x0061) << "a first";
  EXPECT_EQ(flags(), 0) << "Alt not yet held";
  EXPECT_EQ(call(m, 0x16, regs(0x1000)).ax(), 0x0061);
  // This status request is what sets the actions going once a has been taken, so the flag and
  // mouse checks have to come after it.
  EXPECT_TRUE(call(m, 0x16, regs(0x1100)).zero()) << "the actions happen, b not yet there";
  EXPECT_EQ(flags(), 0x08);
  // A click is a press and a release of button 0 at the place the move before it set.
  EXPECT_EQ(m.mouse.release_count[0], 1);
  EXPECT_EQ(m.mouse.release_x[0], 80);
  EXPECT_EQ(m.mouse.release_y[0], 16);
  EXPECT_EQ(call(m, 0x16, regs(0x1100)).ax(), 0x0062) << "then b";
}

// The read meets four actions before its key and must carry them out rather than end the run. The
// flags are then 0x05, right Shift 0x01 plus Ctrl 0x04; plain "shift" is the left one, 0x02, and
// was released again.
TEST(InputSteps, AReadWaitsThroughTheActions) {
  emu::Machine m;
  std::string error;
  for (const char* step : {"hold shift", "hold rshift", "hold ctrl", "release shift", "keys {Enter}"})
    ASSERT_TRUE(emu::add_input_step(m, step, &error)) << error;
  EXPECT_EQ(call(m, 0x16, regs(0x0000)).ax(), 0x1C0D);
  EXPECT_EQ(call(m, 0x16, regs(0x0200)).al(), 0x05);
}

TEST(InputSteps, PressingAHeldButtonIsNoNewPress) {
  emu::Machine m;
  std::string error;
  for (const char* step : {"mouse press left", "mouse press left", "mouse release left", "mouse release left"})
    ASSERT_TRUE(emu::add_input_step(m, step, &error)) << error;
  // With no keys in the script, this request is what makes the four mouse steps happen; the counts
  // below would otherwise still be 0.
  EXPECT_TRUE(call(m, 0x16, regs(0x0100)).zero());
  EXPECT_EQ(m.mouse.press_count[0], 1);
  EXPECT_EQ(m.mouse.release_count[0], 1);
}

TEST(InputSteps, PollingWithNothingLeftEndsTheRun) {
  emu::Machine m;
  m.keyboard.push_key(0x1E61);
  // Polls that find a key must not count towards the limit, however many there are.
  for (unsigned i = 0; i < 2 * emu::Keyboard::kEmptyPollLimit; ++i) ASSERT_FALSE(call(m, 0x16, regs(0x1100)).zero());
  call(m, 0x16, regs(0x1000));
  // Starting at 1 makes one empty poll fewer than the limit, so the call in the try block is the
  // one that reaches it.
  for (unsigned i = 1; i < emu::Keyboard::kEmptyPollLimit; ++i) ASSERT_TRUE(call(m, 0x16, regs(0x1100)).zero());
  try {
    call(m, 0x16, regs(0x1100));
    // Without this line the test would pass when nothing is thrown.
    FAIL() << "the run went on";
  } catch (const emu::RunAborted& e) {
    EXPECT_STREQ(e.what(), "keyboard polled 10000 times in a row (INT 16h AH=11h) with no keystroke left in the script");
  }
}

// The run ends naming the function in hexadecimal, as every note does.
TEST(InputSteps, AReadWithNothingLeftNamesItsFunction) {
  struct Row { uint8_t vector; uint16_t ax; const char* message; };
  const Row rows[] = {
      {0x16, 0x1000, "keyboard read (INT 16h AH=10h) with no keystroke left in the script"},
      {0x16, 0x0000, "keyboard read (INT 16h AH=00h) with no keystroke left in the script"},
      {0x21, 0x0800, "keyboard read (INT 21h AH=08h) with no keystroke left in the script"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.message);
    emu::Machine m;
    try {
      call(m, r.vector, regs(r.ax));
      // ADD_FAILURE lets the remaining rows run, where FAIL would leave the test.
      ADD_FAILURE() << "the run went on";
    } catch (const emu::RunAborted& e) {
      EXPECT_STREQ(e.what(), r.message);
    }
  }
}

TEST(InputSteps, DosInputStatusLetsTheActionsHappen) {
  emu::Machine m;
  std::string error;
  for (const char* step : {"hold alt", "keys a"}) ASSERT_TRUE(emu::add_input_step(m, step, &error)) << error;
  // INT 21h AH=0Bh answers 00h for no key and FFh for a waiting one. The first request is spent on
  // the action, so the key shows at the second.
  EXPECT_EQ(call(m, 0x21, regs(0x0B00)).al(), 0x00) << "the action happens, the key not yet there";
  EXPECT_EQ(call(m, 0x16, regs(0x0200)).al(), 0x08);
  EXPECT_EQ(call(m, 0x21, regs(0x0B00)).al(), 0xFF);
}

}  // namespace
