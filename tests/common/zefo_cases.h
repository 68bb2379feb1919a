// What ZEFO does for a command line, as a table: the screen it leaves, the
// requests it makes after the start-up reset, its exit code. The host build
// and ZEFO.EXE in the emulator are both held to these rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zefo_cases {

// One mouse driver call as the registers it passes, in the INT 33h manner: the function number in
// ax, its arguments in the others. Registers a function does not use are expected to be zero.
struct Request {
  uint16_t ax, bx, cx, dx;
  // All four registers count, so a stray value in an unused one makes a request differ from its
  // row.
  bool operator==(const Request& o) const { return ax == o.ax && bx == o.bx && cx == o.cx && dx == o.dx; }
};

// The tail goes in; the fields after it are what must come out. Rows with exit code 1 list no
// requests, because nothing is applied until the whole tail has been accepted: "on /a65 /?" does
// not even show the pointer.
struct Case {
  const char* name;
  std::string tail;                  // the command tail, verbatim
  std::vector<std::string> screen;   // rows from the top, CP437, trailing blanks trimmed
  // In the order they are made, which does not follow the tail: show or hide, then the text
  // cursor, then the ratios.
  std::vector<Request> requests;     // after the reset
  // 0 when the options were applied, 1 for the usage text and for an invalid option alike.
  int exit_code;
};

// The last of ON and OFF decides, so a row has at most one of show and hide: "on off" expects
// function 2 alone.
inline Request show() { return {1, 0, 0, 0}; }
inline Request hide() { return {2, 0, 0, 0}; }
// cx is the screen mask and dx the cursor mask. 0xFF00 keeps a cell's colours and clears its
// character, then ch is XORed in: a cell of 0x0741 with 219 becomes 0x0700, then 0x07DB.
inline Request text_cursor(uint16_t ch) { return {0x0A, 0, 0xFF00, ch}; }
// Horizontal ratio in cx, vertical in dx. The registers hold 16 bits, so an option value of 65537
// is expected as 1, and 2147483647 as 0xFFFF.
inline Request speed(uint16_t h, uint16_t v) { return {0x0F, 0, h, v}; }

// The token is the piece that was refused, upper-cased, not the whole argument: "on/x" names /X,
// and "ON/" names the lone slash.
inline std::vector<std::string> invalid(const std::string& token) { return {"Opzione non valida: " + token}; }

// The bytes are CP437. A hex escape swallows every hex digit behind it, so \x85 and \x8A must be
// followed by something else, here a blank or a full stop.
inline std::vector<std::string> usage() {
  return {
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
}

// The usage text as the screen shows it: line 7 is exactly 80 characters
// long, so the console wraps behind it and its line break leaves a blank row.
inline std::vector<std::string> usage_screen() {
  std::vector<std::string> rows = usage();
  // Indexes start at 0, so the blank row goes between the /A line (index 6) and the /O line,
  // making 12 rows of 11 lines.
  rows.insert(rows.begin() + 7, "");
  return rows;
}

// Run on a PC with a mouse driver, a blank screen and the cursor at 1,1.
inline std::vector<Case> cases() {
  // The ratios are sent even when no option sets them, with the defaults 8 and 16, so each row
  // with exit code 0 ends in a speed request. The text cursor has no such default request, and the
  // value 7 means none: "/A219 /A7" expects only the ratios.
  const Request plain = speed(8, 16);
  return {
      {"no arguments sets only the ratios", "", {}, {plain}, 0},
      {"on shows", "on", {}, {show(), plain}, 0},
      {"ON shows", "ON", {}, {show(), plain}, 0},
      {"off hides", "off", {}, {hide(), plain}, 0},
      {"later option wins", "on off", {}, {hide(), plain}, 0},
      {"typical run", "on/a219 /o4", {}, {show(), text_cursor(219), speed(4, 16)}, 0},
      {"options in one argument", "ON/A219/O4", {}, {show(), text_cursor(219), speed(4, 16)}, 0},
      {"options as separate arguments", "ON /A219 /O4", {}, {show(), text_cursor(219), speed(4, 16)}, 0},
      {"fixed apply order", "/v3 /a65 /o2 off", {}, {hide(), text_cursor(65), speed(2, 3)}, 0},
      {"lower-case option", "/a65", {}, {text_cursor(65), plain}, 0},
      {"7 makes no text-cursor request", "/A7", {}, {plain}, 0},
      {"a later 7 cancels the request", "/A219 /A7", {}, {plain}, 0},
      {"character 0 is sent", "/A0", {}, {text_cursor(0), plain}, 0},
      {"hex character", "/A$DB", {}, {text_cursor(219), plain}, 0},
      {"lower-case hex is upper-cased first", "/a$db", {}, {text_cursor(219), plain}, 0},
      {"plus sign", "/A+219", {}, {text_cursor(219), plain}, 0},
      {"binary character", "/A%101", {}, {text_cursor(5), plain}, 0},
      {"leading blank inside quotes", "\"/A 65\"", {}, {text_cursor(65), plain}, 0},
      {"leading tab inside quotes", "'/A\t+65'", {}, {text_cursor(65), plain}, 0},
      {"255 is the largest character", "/A255", {}, {text_cursor(255), plain}, 0},
      {"ratio 0", "/O0", {}, {speed(0, 16)}, 0},
      {"minus zero ratio", "/O-0", {}, {speed(0, 16)}, 0},
      {"largest ratio reaches the driver as its low word", "/O$7FFFFFFF /V2147483647", {},
       {speed(0xFFFF, 0xFFFF)}, 0},
      {"ratio low word", "/O65537", {}, {speed(1, 16)}, 0},
      {"binary ratio", "/V%11", {}, {speed(8, 3)}, 0},
      {"empty quotes give no argument", "\"\" on ''", {}, {show(), plain}, 0},
      {"quoted option", "'on'", {}, {show(), plain}, 0},
      {"blanks of every kind separate", "on\t/a1\f/o2\n/v3", {}, {show(), text_cursor(1), speed(2, 3)}, 0},

      {"usage", "/?", usage_screen(), {}, 1},
      {"usage after valid options applies nothing", "on /a65 /?", usage_screen(), {}, 1},
      {"usage inside an argument", "ON/?/X", usage_screen(), {}, 1},
      {"minus before 0 for /A", "/A-0", invalid("/A-0"), {}, 1},
      {"no number", "/A", invalid("/A"), {}, 1},
      {"text after the digits", "/A65X", invalid("/A65X"), {}, 1},
      {"no digits", "/AX", invalid("/AX"), {}, 1},
      {"blank after the digits", "\"/A65 \"", invalid("/A65"), {}, 1},
      {"above 255 for /A", "/A256", invalid("/A256"), {}, 1},
      {"hex above 255 for /A", "/A$100", invalid("/A$100"), {}, 1},
      {"sign only", "/A+", invalid("/A+"), {}, 1},
      {"two signs", "/A+-5", invalid("/A+-5"), {}, 1},
      {"dollar only", "/A$", invalid("/A$"), {}, 1},
      {"binary with a 2", "/A%102", invalid("/A%102"), {}, 1},
      {"negative ratio", "/O-1", invalid("/O-1"), {}, 1},
      {"ratio above 2147483647", "/O2147483648", invalid("/O2147483648"), {}, 1},
      {"hex ratio above 2147483647", "/O$80000000", invalid("/O$80000000"), {}, 1},
      {"ratio far above", "/V99999999999999999999", invalid("/V99999999999999999999"), {}, 1},
      {"binary ratio above", "/V%10000000000000000000000000000000", invalid("/V%10000000000000000000000000000000"),
       {}, 1},
      {"lone slash", "/", invalid("/"), {}, 1},
      {"argument ending in a slash", "ON/", invalid("/"), {}, 1},
      {"invalid after ON shows nothing", "on/x", invalid("/X"), {}, 1},
      {"unknown word", "onx", invalid("ONX"), {}, 1},
      {"first invalid token ends the run", "/q /?", invalid("/Q"), {}, 1},
      {"accented letters are not upper-cased", "/\x82", invalid("/\x82"), {}, 1},
  };
}

}  // namespace zefo_cases
