// The keyboard: INT 16h over the BIOS ring at 40:1Eh (head 40:1Ah, tail
// 40:1Ch), fed from the script of keys; a program that reads the ring
// itself agrees with one that asks INT 16h.
#include <gtest/gtest.h>

#include <vector>

#include "emu/pc/machine.h"
#include "support.h"

namespace {

using test_support::call;
using test_support::Expect;
using test_support::regs;

uint32_t bda(uint32_t offset) { return emu::kBiosData + offset; }
// Head and tail hold offsets from the start of the BIOS data area, going from 0x1E to 0x3C in
// steps of two. Equal pointers mean an empty ring.
constexpr uint32_t kHead = emu::kBiosData + emu::bda::kKeyboardHead;
constexpr uint32_t kTail = emu::kBiosData + emu::bda::kKeyboardTail;

// Goes through the script, which puts keys into the ring at once while there is room, so the
// table's rows can check ring memory straight after their setup.
void keys(emu::Machine& m, const std::vector<uint16_t>& list) {
  for (uint16_t k : list) m.keyboard.push_key(k);
}

// Both pointers at the ring's last slot, so the next keys wrap.
void at_last_slot(emu::Machine& m) {
  // The pointers are written straight into memory, so the keyboard has to go by what the ring says
  // and not by a position of its own.
  m.memory.write16(kHead, 0x3C);
  m.memory.write16(kTail, 0x3C);
}

TEST(PcKeyboard, Int16Table) {
  // Taking a key moves the head and leaves the word in its slot: after two keys and one read the
  // head is 0x20, the tail 0x22, and 0x1E still holds the first key. Functions 00h and 01h turn
  // 0x4BE0 into 0x4B00 but keep 0x00E0, whose scan code is zero. With 15 keys the tail is at 0x1E
  // + 30 = 0x3C; storing one more would bring it round to the head, and the full ring would look
  // empty.
  test_support::run_rows(0x16, {
      {"00h takes the key at the head", [](emu::Machine& m) { keys(m, {0x1E61, 0x3062}); }, regs(0x0000),
       Expect().ax(0x1E61).word(kHead, 0x20).word(kTail, 0x22).word(bda(0x1E), 0x1E61)},
      {"00h gives a grey-block key (E0h) as the plain key", [](emu::Machine& m) { keys(m, {0x4BE0}); },
       regs(0x0000), Expect().ax(0x4B00)},
      {"10h gives it as it is", [](emu::Machine& m) { keys(m, {0x4BE0}); }, regs(0x1000), Expect().ax(0x4BE0)},
      {"00h: E0h typed as a character (no scan code) stays", [](emu::Machine& m) { keys(m, {0x00E0}); },
       regs(0x0000), Expect().ax(0x00E0)},
      {"00h with nothing in ring or script ends the run", nullptr, regs(0x0000), Expect().aborts()},
      {"10h the same", nullptr, regs(0x1000), Expect().aborts()},
      {"01h with no key: ZF set, AX unchanged", nullptr, regs(0x0100), Expect().zero(true).ax(0x0100)},
      {"01h leaves the key in the ring", [](emu::Machine& m) { keys(m, {0x1E61}); }, regs(0x0100),
       Expect().zero(false).ax(0x1E61).word(kHead, 0x1E).word(kTail, 0x20)},
      {"01h: the grey-block key as the plain key", [](emu::Machine& m) { keys(m, {0x48E0}); }, regs(0x0100),
       Expect().zero(false).ax(0x4800)},
      {"11h: as it is", [](emu::Machine& m) { keys(m, {0x48E0}); }, regs(0x1100), Expect().zero(false).ax(0x48E0)},
      {"02h: the shift flags", [](emu::Machine& m) { m.memory.write16(bda(emu::bda::kShiftFlags), 0x0403); },
       regs(0x0200), Expect().ax(0x0203)},
      {"12h: both bytes of them", [](emu::Machine& m) { m.memory.write16(bda(emu::bda::kShiftFlags), 0x0403); },
       regs(0x1200), Expect().ax(0x0403)},
      {"05h stores CX at the tail", nullptr, regs(0x0500, 0, 0x2C7A),
       Expect().al(0).word(bda(0x1E), 0x2C7A).word(kTail, 0x20).word(kHead, 0x1E)},
      {"05h behind the script's keys", [](emu::Machine& m) { keys(m, {0x1E61}); }, regs(0x0500, 0, 0x2C7A),
       Expect().al(0).word(bda(0x1E), 0x1E61).word(bda(0x20), 0x2C7A).word(kTail, 0x22)},
      {"05h with 15 keys in the ring: AL=1, nothing stored",
       [](emu::Machine& m) { keys(m, std::vector<uint16_t>(15, 0x1E61)); }, regs(0x0500, 0, 0x2C7A),
       Expect().al(1).word(kTail, 0x3C).word(kHead, 0x1E)},
      {"05h wraps from the last slot to the first", at_last_slot, regs(0x0500, 0, 0x2C7A),
       Expect().al(0).word(bda(0x3C), 0x2C7A).word(kTail, 0x1E)},
      {"00h wraps the head from the last slot",
       [](emu::Machine& m) { at_last_slot(m); keys(m, {0x1111, 0x2222}); }, regs(0x0000),
       Expect().ax(0x1111).word(kHead, 0x1E).word(bda(0x1E), 0x2222).word(kTail, 0x20)},
      {"an unknown function is noted", nullptr, regs(0x0300), Expect().note("unimplemented INT 16h AX=300h")},
  });
}

TEST(PcKeyboard, TheScriptFillsTheRingAsRoomFrees) {
  emu::Machine m;
  for (uint16_t k = 1; k <= 20; ++k) m.keyboard.push_key(k);
  EXPECT_EQ(m.keyboard.waiting(), 20u);
  EXPECT_EQ(m.memory.read16(kTail), 0x3C) << "15 keys in the ring, its last slot kept free";
  // The fifteenth slot is at 0x1E + 14 * 2 = 0x3A, so key 15 lies there and keys 16 to 20 still
  // wait in the script.
  EXPECT_EQ(m.memory.read16(bda(0x3A)), 15);
  EXPECT_EQ(call(m, 0x16, regs(0x0000)).ax(), 1);
  EXPECT_EQ(m.memory.read16(bda(0x3C)), 16) << "the room the read made took key 16 at once";
  EXPECT_EQ(m.memory.read16(kTail), 0x1E) << "and the tail wrapped";
  // Four more keys have to move from the script into the ring during these reads, and they must
  // come out in the order they were pushed.
  for (uint16_t k = 2; k <= 20; ++k) ASSERT_EQ(call(m, 0x16, regs(0x1000)).ax(), k);
  EXPECT_TRUE(m.keyboard.empty());
  EXPECT_TRUE(call(m, 0x16, regs(0x0100)).zero());
}

// A program that takes keys from the ring itself, as some do: the word at
// the head, then the head moved on (wrapping at 40:82h's end).
uint16_t read_ring_directly(emu::Machine& m) {
  uint16_t head = m.memory.read16(kHead);
  uint16_t key = m.memory.read16(emu::kBiosData + head);
  // A slot is two bytes. From the last one, 0x3C, the step leads to the ring's end, and the head
  // goes back to the start, 0x1E.
  head = uint16_t(head + 2);
  if (head >= m.memory.read16(bda(emu::bda::kKeyboardEnd))) head = m.memory.read16(bda(emu::bda::kKeyboardStart));
  // Nothing but memory changes here; the keyboard object is not told that a key is gone and must
  // find out from the head.
  m.memory.write16(kHead, head);
  return key;
}

TEST(PcKeyboard, ADirectReaderOfTheRingAgreesWithInt16) {
  emu::Machine m;
  // Two keys more than the ring holds, so keys 16 and 17 can arrive only after reads have made
  // room, direct ones among them.
  for (uint16_t k = 1; k <= 17; ++k) m.keyboard.push_key(uint16_t(0x1000 + k));
  EXPECT_EQ(read_ring_directly(m), 0x1001);
  emu::Regs r = call(m, 0x16, regs(0x0100));
  EXPECT_FALSE(r.zero());
  EXPECT_EQ(r.ax(), 0x1002) << "01h sees the next key, not the one taken";
  EXPECT_EQ(call(m, 0x16, regs(0x0000)).ax(), 0x1002);
  EXPECT_EQ(read_ring_directly(m), 0x1003);
  // Odd keys are taken directly and even ones through INT 16h, so a position kept apart from the
  // ring would soon repeat or skip a key.
  for (uint16_t k = 4; k <= 17; ++k)
    ASSERT_EQ(k % 2 ? read_ring_directly(m) : call(m, 0x16, regs(0x0000)).ax(), 0x1000 + k)
        << "the script refilled what the direct reads freed";
  EXPECT_TRUE(m.keyboard.empty());
  // Equal pointers show that the ring in memory is empty too, and not just the script.
  EXPECT_EQ(m.memory.read16(kHead), m.memory.read16(kTail));
}

TEST(PcKeyboard, DosReadsTheSameRing) {
  emu::Machine m;
  // AH=05h puts this key into the ring itself, ahead of the scripted one pushed next, so DOS must
  // return it first.
  call(m, 0x16, regs(0x0500, 0, 0x1E61));  // a key a program stored
  m.keyboard.push_key(0x3062);
  emu::Regs r = call(m, 0x21, regs(0x0800));
  // AH=08h gives the character alone: 0x61 out of 0x1E61.
  EXPECT_EQ(r.al(), 'a');
  EXPECT_EQ(call(m, 0x21, regs(0x0B00)).al(), 0xFF) << "one key still waits";
  // INT 16h gets the second key, so the DOS read before it took one key from the shared ring and
  // the status request took none.
  EXPECT_EQ(call(m, 0x16, regs(0x0000)).ax(), 0x3062);
  EXPECT_EQ(call(m, 0x21, regs(0x0B00)).al(), 0x00);
}

}  // namespace
