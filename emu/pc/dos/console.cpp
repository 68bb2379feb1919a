// INT 21h console functions over the keyboard ring: 01h, 02h, 06h, 07h,
// 08h, 09h, 0Ah, 0Bh, 0Ch.
//
// Keys are (scan code << 8 | character). An extended key (character 0 or
// E0h) comes back from the character functions as two reads, 0 then the
// scan code, as DOS gives it.
#include <string>

#include "emu/pc/dos/int21.h"
#include "emu/pc/machine.h"
#include "emu/pc/text.h"

namespace emu {
namespace {

constexpr uint8_t kBackspace = 8, kCarriageReturn = 13;

bool extended(uint16_t key) { return ((key & 0xFF) == 0 || (key & 0xFF) == 0xE0) && (key >> 8) != 0; }

// The character function a request stands for (0Ch names it in AL).
uint8_t function_of(const Regs& r) { return r.ah() == 0x0C ? r.al() : r.ah(); }

// A key for a character function: AL the character, or 0 with the scan
// code held back for the next read.
void give_key(ConsoleInput& console, uint16_t key, Regs& r) {
  if (extended(key)) {
    r.set_al(0);
    console.held_scan = uint8_t(key >> 8);
  } else {
    r.set_al(uint8_t(key));
  }
}

// One key of 0Ah: buffer +0 room (with the CR), +1 characters read, +2 the
// line. True when the line is complete (the CR came).
bool line_step(Machine& m, uint32_t buffer, uint16_t key) {
  ConsoleInput& console = m.dos.console;
  uint8_t ch = uint8_t(key);
  if (console.line_length < 0) console.line_length = 0;
  int room = m.memory.read8(buffer);
  if (extended(key)) return false;  // editing keys of the template: not kept
  if (ch == kCarriageReturn) {
    m.memory.write8(buffer + 2 + uint32_t(console.line_length), kCarriageReturn);
    m.memory.write8(buffer + 1, uint8_t(console.line_length));
    m.video.teletype(kCarriageReturn);
    console.line_length = -1;
    return true;
  }
  if (ch == kBackspace) {
    if (console.line_length > 0) {
      --console.line_length;
      m.video.teletype(kBackspace);
      m.video.teletype(' ');
      m.video.teletype(kBackspace);
    }
    return false;
  }
  if (console.line_length < room - 1) {  // a full line takes only the CR (DOS beeps)
    m.memory.write8(buffer + 2 + uint32_t(console.line_length), ch);
    ++console.line_length;
    m.video.teletype(ch);
  }
  return false;
}

}  // namespace

bool DosKernel::waits_for_key(const Regs& r) {
  switch (function_of(r)) {
    case 0x01: case 0x07: case 0x08: case 0x0A: return true;
    default: return false;
  }
}

bool DosKernel::console_input_step(Regs& r) {
  uint8_t function = function_of(r);
  uint32_t buffer = linear(r.ds, r.dx());
  if (function == 0x0A && machine_.memory.read8(buffer) == 0) return true;  // no room: DOS reads nothing
  if (function != 0x0A && console.held_scan) {
    r.set_al(console.held_scan);
    console.held_scan = 0;
    return true;
  }
  std::optional<uint16_t> key = machine_.keyboard.take();
  if (!key)
    throw RunAborted("keyboard read (INT 21h AH=" + hex(r.ah(), 2) + "h) with no keystroke left in the script");
  if (function == 0x0A) return line_step(machine_, buffer, *key);
  give_key(console, *key, r);
  if (function == 0x01 && !extended(*key)) machine_.video.teletype(uint8_t(*key));
  return true;
}

namespace {

// 06h: DL=FFh reads a key without waiting (ZF set and AL=0 when there is
// none), any other DL is written.
void direct_console(Machine& m, Regs& r) {
  if (r.dl() != 0xFF) {
    m.video.teletype(r.dl());
    r.set_al(r.dl());
    return;
  }
  ConsoleInput& console = m.dos.console;
  if (console.held_scan) {
    r.set_al(console.held_scan);
    console.held_scan = 0;
    r.set_zero(false);
    return;
  }
  std::optional<uint16_t> key = m.keyboard.take();
  r.set_zero(!key);
  if (key)
    give_key(console, *key, r);
  else
    r.set_al(0);
}

// 01h, 07h, 08h, 0Ah and 0Ch with one of them: DOS raises the idle
// interrupt before each key it waits for. 0Ch with 06h runs it; with any
// other function, 0Ch only empties the (always empty) type-ahead.
void wait_for_keys(Machine& m, Regs& r) {
  if (DosKernel::waits_for_key(r)) {
    do {
      Regs idle = r;
      m.interrupt(0x28, idle);
    } while (!m.dos.console_input_step(r));
  } else if (r.al() == 0x06) {
    direct_console(m, r);
  } else {
    r.set_al(0);
  }
}

// 0Bh: AL FFh when a key waits, else 0. Asking lets the script's actions
// in front happen, as a status request of INT 16h does.
void input_status(Machine& m, Regs& r) { r.set_al(!m.keyboard.peek() && !m.dos.console.held_scan ? 0x00 : 0xFF); }

// 02h: DL to the screen.
void write_char(Machine& m, Regs& r) { m.video.teletype(r.dl()); }

// 09h: the string at DS:DX up to '$'; AL is left '$', as DOS leaves it.
void write_string(Machine& m, Regs& r) {
  uint32_t at = linear(r.ds, r.dx());
  for (int n = 0; n < 65536; ++n) {
    uint8_t c = m.memory.read8(at + n);
    if (c == '$') break;
    m.video.teletype(c);
  }
  r.set_al('$');
}

const dos::Function kFunctions[] = {
    {0x01, wait_for_keys}, {0x02, write_char},   {0x06, direct_console}, {0x07, wait_for_keys},
    {0x08, wait_for_keys}, {0x09, write_string}, {0x0A, wait_for_keys},  {0x0B, input_status},
    {0x0C, wait_for_keys},
};

}  // namespace

dos::FunctionTable dos::console_functions() { return table_of(kFunctions); }

}  // namespace emu
