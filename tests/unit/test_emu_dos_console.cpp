// INT 21h character functions over the scripted keyboard: registers and
// flags out, the buffer of 0Ah, the echo on the screen, and the refusals.
#include <gtest/gtest.h>

#include <string>

#include "emu/pc/machine.h"
#include "support.h"

namespace {

// The tests reach the guest's bytes through emu::linear(kData, offset) and hand the same offset to
// DOS in DX. Offset 10h holds the input buffer and 20h the text for handle writes.
constexpr uint16_t kData = 0x2000;  // the caller's data segment

using test_support::row_text;

// INT 21h with the caller's data segment in DS.
emu::Regs call(emu::Machine& m, uint16_t ax, uint16_t dx = 0, uint16_t bx = 0, uint16_t cx = 0) {
  // The helper takes DX ahead of BX and CX because it is the register these tests set most, while
  // regs wants BX, CX, DX. Keep the reordering here when either signature changes: all are 16-bit
  // numbers, so a swap would still compile.
  return test_support::call(m, 0x21, test_support::regs(ax, bx, cx, dx, kData));
}

// Byte 0 of the buffer is the room, byte 1 the count DOS fills in, and the text starts at byte 2.
// The room includes the CR but the count does not: with room 3, "abcd\r" keeps ab, gives count 2
// and puts the CR at byte 4.
TEST(DosConsole, BufferedInputKeepsTheLineItsRoomAllows) {
  struct Row {
    const char* name;
    uint8_t room;
    std::string keys, line, screen;
  };
  const Row rows[] = {
      {"plain line", 10, "dir\r", "dir", "dir"},
      {"backspace takes back a character and its echo", 10, "dx\by\r", "dy", "dy"},
      {"backspace at the start does nothing", 10, "\ba\r", "a", "a"},
      {"a full line takes only the carriage return", 3, "abcd\r", "ab", "ab"},
      {"an empty line", 5, "\r", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    emu::Machine m;
    m.keyboard.push_text(row.keys);
    uint32_t buffer = emu::linear(kData, 0x10);
    m.memory.write8(buffer, row.room);
    emu::Regs r = call(m, 0x0A00, 0x10);
    // Characters that found no room must leave the queue too, or the next read would get them.
    EXPECT_TRUE(m.keyboard.empty());
    EXPECT_EQ(m.memory.read8(buffer + 1), row.line.size());
    std::string got;
    for (size_t i = 0; i < row.line.size(); ++i) got.push_back(char(m.memory.read8(buffer + 2 + uint32_t(i))));
    EXPECT_EQ(got, row.line);
    EXPECT_EQ(m.memory.read8(buffer + 2 + uint32_t(row.line.size())), 0x0D) << "the line ends with its CR";
    EXPECT_EQ(row_text(m, 1), row.screen);
    EXPECT_EQ(r.ax(), 0x0A00);
  }
}

// With room 0 not even the CR fits, so the call returns without touching the queue: the x and the
// CR both still wait.
TEST(DosConsole, BufferedInputWithNoRoomReadsNothing) {
  emu::Machine m;
  m.keyboard.push_text("x\r");
  m.memory.write8(emu::linear(kData, 0x10), 0);
  call(m, 0x0A00, 0x10);
  EXPECT_EQ(m.keyboard.waiting(), 2u);
}

// A waiting read with nothing queued could never finish, so the machine throws instead of hanging
// the test. The room of 10 matters for 0Ah, which with room 0 returns without reading.
TEST(DosConsole, ReadsWithAnEmptyScriptEndTheRun) {
  for (uint16_t ax : {0x0100, 0x0700, 0x0800, 0x0A00, 0x0C01}) {
    SCOPED_TRACE(ax);
    emu::Machine m;
    m.memory.write8(emu::linear(kData, 0x10), 10);
    EXPECT_THROW(call(m, ax, 0x10), emu::RunAborted);
  }
}

// The calls share one queue, so their order matters. F1 (3B00h) has a zero low byte and takes two
// reads, which may be made by different functions: 08h gets the 0 and 07h the 3Bh.
TEST(DosConsole, CharacterReadsEchoOnlyForFunction1AndSplitExtendedKeys) {
  emu::Machine m;
  m.keyboard.push_key('q');
  m.keyboard.push_key(0x3B00);  // F1
  m.keyboard.push_key('w');
  emu::Regs r = call(m, 0x0100);
  EXPECT_EQ(r.al(), 'q');
  EXPECT_EQ(row_text(m, 1), "q");
  r = call(m, 0x0800);
  EXPECT_EQ(r.al(), 0) << "an extended key comes first as 0";
  r = call(m, 0x0700);
  EXPECT_EQ(r.al(), 0x3B) << "then as its scan code";
  // The w was queued before this call and is still what it returns, so 0Ch leaves scripted keys in
  // place.
  r = call(m, 0x0C08);
  EXPECT_EQ(r.al(), 'w') << "0Ch runs the function in AL";
  EXPECT_EQ(row_text(m, 1), "q") << "07h and 08h do not echo";
}

// DL FFh asks 06h for a key, and any other DL is a character to print. The zero flag tells "no
// key" from a key whose AL is 0. 0Bh only looks: the k it reports is still there for the next 06h.
TEST(DosConsole, DirectConsoleAndStatusDoNotWait) {
  emu::Machine m;
  emu::Regs r = call(m, 0x0600, 0x00FF);
  EXPECT_TRUE(r.flags & emu::kZeroFlag);
  EXPECT_EQ(r.al(), 0);
  EXPECT_EQ(call(m, 0x0B00).al(), 0x00);
  m.keyboard.push_key('k');
  EXPECT_EQ(call(m, 0x0B00).al(), 0xFF);
  r = call(m, 0x0600, 0x00FF);
  EXPECT_FALSE(r.flags & emu::kZeroFlag);
  EXPECT_EQ(r.al(), 'k');
  r = call(m, 0x0600, 'Z');
  EXPECT_EQ(r.al(), 'Z');
  EXPECT_EQ(row_text(m, 1), "Z");
}

TEST(DosConsole, HandleWritesReachTheScreenOnlyThroughTheConsoleHandles) {
  emu::Machine m;
  m.memory.write(emu::linear(kData, 0x20), "ok", 2);
  for (uint16_t handle : {1, 2}) {
    emu::Regs r = call(m, 0x4000, 0x20, handle, 2);
    EXPECT_FALSE(r.flags & emu::kCarryFlag);
    EXPECT_EQ(r.ax(), 2);
  }
  EXPECT_EQ(row_text(m, 1), "okok");
  emu::Regs r = call(m, 0x4000, 0x20, 5, 2);
  EXPECT_TRUE(r.flags & emu::kCarryFlag);
  EXPECT_EQ(r.ax(), 6) << "invalid handle";
  EXPECT_EQ(row_text(m, 1), "okok");
}

// The answer comes from the registers alone, with no machine or queue. For 0Ch it depends on the
// function in AL: 0C0Ah waits, 0C06h and 0C00h do not.
TEST(DosConsole, WhichFunctionsWaitForKeys) {
  struct Row {
    uint16_t ax;
    bool waits;
  };
  const Row rows[] = {{0x0100, true},  {0x0200, false}, {0x0600, false}, {0x0700, true}, {0x0800, true},
                      {0x0A00, true},  {0x0B00, false}, {0x0C0A, true},  {0x0C06, false}, {0x0C00, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ax);
    emu::Regs r{};
    r.eax = row.ax;
    EXPECT_EQ(emu::DosKernel::waits_for_key(r), row.waits);
  }
}

}  // namespace
