// ZEFO: shows or hides the mouse cursor at the DOS prompt, chooses the
// character that stands for the mouse on the text screen and sets the mouse
// speed. Settings are read from all arguments first and applied only at the
// end, in a fixed order; usage and errors end the run at once with exit code
// 1 and apply nothing.
//
// One choice of our own: a well-formed number above 255 after /A cannot go
// into a character code, so it is an invalid option like any other.
#include "kumel32/shortstring.h"
#include "kumel32/strings.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/interrupt.h"
#include "platform/mouse.h"
#include "platform/startup.h"

using namespace kumel32;

namespace {

ShortString TESTA;           // the option token being examined, upper-cased
ShortString CODA;            // what is left of the argument after TESTA
BYTE I = 1;                  // number of the current argument
BYTE SHOW = 2;               // 0 hide, 1 show, 2 leave
BYTE CH = 7;                 // text-cursor character; 7: no request
WORD CODE = 0;               // 0 when the last number text was valid
LONGINT ORIZZONTALE = 8;     // horizontal mickeys per 8 pixels
LONGINT VERTICALE = 16;      // vertical mickeys per 8 pixels

constexpr BYTE kNoTextCursor = 7;

// Reads the number text of a token from position `from` to its end: blanks
// and tabs, an optional sign, then decimal digits, "$" and hex digits or "%"
// and binary digits, and nothing after them. Sets CODE to 0 when the text was
// a number, otherwise to the position (from 1 in the number text) where it
// went wrong. Values are kept up to 2^32 so that anything above the LONGINT
// range is still seen as too large.
uint64_t convert_number(const ShortString& token, int from, bool* negative) {
  const int end = token.length();
  int p = from;
  auto position = [&] { return static_cast<WORD>(p - from + 1); };
  while (p <= end && (token[p] == ' ' || token[p] == '\t')) ++p;
  *negative = false;
  if (p <= end && (token[p] == '+' || token[p] == '-')) {
    *negative = token[p] == '-';
    ++p;
  }
  unsigned base = 10;
  if (p <= end && token[p] == '$') {
    base = 16;
    ++p;
  } else if (p <= end && token[p] == '%') {
    base = 2;
    ++p;
  }
  constexpr uint64_t kCeiling = uint64_t(1) << 32;
  uint64_t value = 0;
  int digits = 0;
  for (; p <= end; ++p, ++digits) {
    uint8_t c = token[p];
    unsigned d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      break;
    if (d >= base) break;
    value = value * base + d;
    if (value > kCeiling) value = kCeiling;
  }
  CODE = (digits > 0 && p > end) ? 0 : position();
  return value;
}

[[noreturn]] void HELP();

void start_own_line() {
  if (platform::cursor_column() != 1) platform::write_line_break();
}

[[noreturn]] void ERR(BYTE X) {
  start_own_line();
  if (X == 1) {
    platform::write_text("Gestore del mouse assente");
  } else {
    platform::write_text("Opzione non valida: ");
    platform::write_text(TESTA);
  }
  platform::write_line_break();
  platform::exit(1);
}

void HELP() {
  static const char* const kUsage[] = {
      "ZEFO : programma per la visualizzazione del mouse al prompt dei comandi.",
      "",
      " ZEFO  [opzioni]                           Versione 1.00 per Dos 32 bit",
      "",
      "   ON      visualizza il mouse",
      "   OFF     nasconde il mouse",
      "   /A<nn>  valore ASCII del carattere che rappresenta il mouse (predefinito=219)",
      "   /O<xx>  veloci\x85 mouse in orizzontale (predefinito=8)",
      "   /V<yy>  veloci\x85 mouse in verticale (predefinito=16)",
      "",
      "Al diminuire dei valori di xx e yy, aumenta la velocit\x85. Il valore minimo \x8A 0.",
  };
  start_own_line();
  for (const char* line : kUsage) {
    platform::write_text(line);
    platform::write_line_break();
  }
  platform::exit(1);
}

bool starts_with(const ShortString& s, char a, char b) { return s.length() >= 2 && s[1] == a && s[2] == b; }

// /O and /V: a LONGINT from 0 to 2147483647; "-" only before a zero.
LONGINT read_ratio() {
  bool negative;
  uint64_t value = convert_number(TESTA, 3, &negative);
  if (CODE != 0 || value > 0x7FFFFFFF || (negative && value != 0)) ERR(2);
  return static_cast<LONGINT>(value);
}

// /A: an unsigned character code, 0 to 255; no "-" at all.
BYTE read_character() {
  bool negative;
  uint64_t value = convert_number(TESTA, 3, &negative);
  if (CODE != 0 || negative || value > 255) ERR(2);
  return static_cast<BYTE>(value);
}

}  // namespace

int program_main() {
  if (!platform::MouseFound) ERR(1);
  SHOW = 2;
  CH = kNoTextCursor;
  ORIZZONTALE = 8;
  VERTICALE = 16;

  const int arguments = platform::param_count();
  for (int n = 1; n <= arguments; ++n) {
    I = static_cast<BYTE>(n);
    TESTA = UPSTR(platform::param_str(n));
    while (!TESTA.empty()) {
      TESTA_CODA(TESTA, "/", TESTA, CODA);
      if (TESTA == "/?")
        HELP();
      else if (TESTA == "ON")
        SHOW = 1;
      else if (TESTA == "OFF")
        SHOW = 0;
      else if (starts_with(TESTA, '/', 'A'))
        CH = read_character();
      else if (starts_with(TESTA, '/', 'O'))
        ORIZZONTALE = read_ratio();
      else if (starts_with(TESTA, '/', 'V'))
        VERTICALE = read_ratio();
      else
        ERR(2);
      TESTA = CODA;
    }
  }

  if (SHOW == 0) platform::HIDEMOUSE();
  if (SHOW == 1) platform::SHOWMOUSE();
  if (CH != kNoTextCursor) platform::SETMOUSEASCII(CH);
  platform::SETMOUSESPEED(ORIZZONTALE, VERTICALE);
  return 0;
}
