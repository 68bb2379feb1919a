// EDITDEMO: the line editor of KUMEL32 (READSTRING) on a DOS screen. It
// edits one line on the cursor's row with the parameters from its command
// line, and when the editing ends prints the text and how it ended:
//
//   EDITDEMO [xstart [xtot [status [mouse [avanzate [ins [posto [text]]]]]]]] [/K keys]
//            [/T count] [/D hundredths]
//
// Numbers are decimal; mouse, avanzate and ins are 0 or 1 (mouse counts only
// when a driver answered); a missing one is 1, 79, 0, 1, 0, 0, 0 and an empty
// text. /K puts keys into the BIOS key buffer before the editing starts, as if
// typed ahead (INT 16h 05h, 15 at most): each character is the key with that
// code, \HHHH a key word in hexadecimal ((scan code << 8) | character: \1C0D
// Enter, \4B00 Left), \\ a backslash. So a scripted session runs the same on
// any DOS. Afterwards, on the next rows:
//
//   [the text]
//   LASTU=13 LASTD=0 POSTO=13 INS=0
//
// For measuring (the figures in the README), before the editing: /T calls
// TIME100 `count` times (0-255); /D waits with DELAY2 and prints the readings
// of TIME100 just before and just after the wait on a row of their own.
//
// Exit code 0; 1 with the usage text for a wrong argument or too many keys.
#include "kumel32/editor.h"
#include "kumel32/input.h"
#include "kumel32/shortstring.h"
#include "kumel32/strings.h"
#include "kumel32/transforms.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/interrupt.h"
#include "platform/mouse.h"
#include "platform/startup.h"

using namespace kumel32;

namespace {

[[noreturn]] void usage() {
  if (platform::cursor_column() != 1) platform::write_line_break();
  platform::write_text("Uso: EDITDEMO [xstart [xtot [status [mouse [avanzate [ins [posto [testo]]]]]]]] [/K tasti]");
  platform::write_line_break();
  platform::write_text("              [/T volte] [/D centesimi]");
  platform::write_line_break();
  platform::exit(1);
}

// A decimal number from 0 to 255, or usage.
BYTE number(const ShortString& arg) {
  unsigned value = 0;
  if (arg.empty()) usage();
  for (int i = 1; i <= arg.length(); ++i) {
    if (arg[i] < '0' || arg[i] > '9') usage();
    value = value * 10 + (arg[i] - '0');
    if (value > 255) usage();
  }
  return static_cast<BYTE>(value);
}

int hex_digit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = upcase(c);
  return (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
}

// The /K keys into the BIOS buffer; usage when one is malformed or lost.
void type_ahead(const ShortString& keys) {
  for (int i = 1; i <= keys.length(); ++i) {
    uint16_t key = keys[i];
    if (key == '\\' && keys[i + 1] == '\\') {
      ++i;
    } else if (key == '\\') {
      key = 0;
      for (int d = 1; d <= 4; ++d) {
        int v = hex_digit(keys[i + d]);
        if (v < 0) usage();
        key = static_cast<uint16_t>(key << 4 | v);
      }
      i += 4;
    }
    if (!platform::store_key(key)) usage();
  }
}

void write_number(const char* name, LONGINT value) {
  platform::write_text(name);
  platform::write_text(INTTOSTR(value));
}

}  // namespace

int program_main() {
  BYTE values[7] = {1, 79, 0, 1, 0, 0, 0};  // xstart xtot status mouse avanzate ins posto
  ShortString text, keys;
  int positional = 0, readings = 0, wait = -1;
  for (int i = 1; i <= platform::param_count(); ++i) {
    ShortString arg = UPSTR(platform::param_str(i));
    bool has_value = i < platform::param_count();
    if (arg == ShortString("/K") && has_value) {
      keys = platform::param_str(++i);
    } else if (arg == ShortString("/T") && has_value) {
      readings = number(platform::param_str(++i));
    } else if (arg == ShortString("/D") && has_value) {
      wait = number(platform::param_str(++i));
    } else if (arg[1] == '/') {
      usage();
    } else if (positional < 7) {
      values[positional++] = number(arg);
    } else if (positional++ == 7) {
      text = platform::param_str(i);
    } else {
      usage();
    }
  }
  if (values[3] > 1 || values[4] > 1 || values[5] > 1) usage();
  for (int n = 0; n < readings; ++n) TIME100();
  if (wait >= 0) {
    LONGINT before = TIME100();
    DELAY2(wait);
    write_number("TIME100 ", before);
    write_number(" -> ", TIME100());
    platform::write_line_break();
  }
  type_ahead(keys);
  BOOLEAN INS = values[5] == 1;
  BYTE LASTD = 0, LASTU = 0, POSTO = values[6];
  ShortString result = READSTRING(text, values[0], values[1], values[2], values[3] == 1 && platform::MouseFound,
                                  values[4] == 1, INS, LASTD, LASTU, POSTO);
  platform::write_line_break();
  platform::write_text("[");
  platform::write_text(result);
  platform::write_text("]");
  platform::write_line_break();
  write_number("LASTU=", LASTU);
  write_number(" LASTD=", LASTD);
  write_number(" POSTO=", POSTO);
  write_number(" INS=", INS ? 1 : 0);
  platform::write_line_break();
  return 0;
}
