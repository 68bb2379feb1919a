// INT 21h console functions over the scripted keyboard: 01h, 06h, 07h, 08h,
// 0Ah, 0Bh, 0Ch, and 40h on the console handles.
//
// Keys are (scan code << 8 | character). An extended key (character 0 or
// E0h) comes back from the character functions as two reads, 0 then the
// scan code, as DOS gives it.
#include "emu/pc/machine.h"

namespace emu {
namespace {

constexpr uint8_t kBackspace = 8, kCarriageReturn = 13;

bool extended(uint16_t key) { return ((key & 0xFF) == 0 || (key & 0xFF) == 0xE0) && (key >> 8) != 0; }

// The character function a request stands for (0Ch names it in AL).
uint8_t function_of(const Regs& r) { return r.ah() == 0x0C ? r.al() : r.ah(); }

}  // namespace

bool Machine::waits_for_key(const Regs& r) {
  switch (function_of(r)) {
    case 0x01: case 0x07: case 0x08: case 0x0A: return true;
    default: return false;
  }
}

bool Machine::console_input_step(Regs& r) {
  uint8_t function = function_of(r);
  uint32_t buffer = linear(r.ds, r.dx());
  if (function == 0x0A && memory.read8(buffer) == 0) return true;  // no room: DOS reads nothing
  if (function != 0x0A && held_scan_) {
    r.set_al(held_scan_);
    held_scan_ = 0;
    return true;
  }
  if (keys.empty())
    throw RunAborted("keyboard read (INT 21h AH=" + std::to_string(r.ah()) +
                     "h) with no keystroke left in the script");
  uint16_t key = keys.front();
  keys.pop_front();
  uint8_t ch = uint8_t(key);

  if (function != 0x0A) {
    if (extended(key)) {
      r.set_al(0);
      held_scan_ = uint8_t(key >> 8);
      return true;
    }
    r.set_al(ch);
    if (function == 0x01) teletype(ch);
    return true;
  }

  // 0Ah: buffer +0 room (with the CR), +1 characters read, +2 the line.
  if (line_length_ < 0) line_length_ = 0;
  int room = memory.read8(buffer);
  if (extended(key)) return false;  // editing keys of the template: not kept
  if (ch == kCarriageReturn) {
    memory.write8(buffer + 2 + uint32_t(line_length_), kCarriageReturn);
    memory.write8(buffer + 1, uint8_t(line_length_));
    teletype(kCarriageReturn);
    line_length_ = -1;
    return true;
  }
  if (ch == kBackspace) {
    if (line_length_ > 0) {
      --line_length_;
      teletype(kBackspace);
      teletype(' ');
      teletype(kBackspace);
    }
    return false;
  }
  if (line_length_ < room - 1) {  // a full line takes only the CR (DOS beeps)
    memory.write8(buffer + 2 + uint32_t(line_length_), ch);
    ++line_length_;
    teletype(ch);
  }
  return false;
}

void Machine::int21_direct_console(Regs& r) {
  if (r.dl() != 0xFF) {  // output
    teletype(r.dl());
    r.set_al(r.dl());
    return;
  }
  if (held_scan_) {
    r.set_al(held_scan_);
    held_scan_ = 0;
    r.set_zero(false);
    return;
  }
  if (keys.empty()) {  // nothing typed: no wait
    r.set_al(0);
    r.set_zero(true);
    return;
  }
  uint16_t key = keys.front();
  keys.pop_front();
  r.set_zero(false);
  if (extended(key)) {
    r.set_al(0);
    held_scan_ = uint8_t(key >> 8);
  } else {
    r.set_al(uint8_t(key));
  }
}

void Machine::int21_write_handle(Regs& r) {
  if (r.bx() > 2) {  // no files are open: only the console handles exist
    r.set_ax(dos_error::kInvalidHandle);
    r.set_carry(true);
    return;
  }
  uint32_t at = linear(r.ds, r.dx());
  for (uint32_t i = 0; i < r.cx(); ++i) teletype(memory.read8(at + i));
  r.set_ax(r.cx());
  r.set_carry(false);
}

}  // namespace emu
