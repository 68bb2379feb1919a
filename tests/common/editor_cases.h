// READSTRING as a table of editing sessions: the parameters, a script of
// keys and mouse steps (the step language of emu/pc/input/steps.h), and what
// the editing ends with. The library on the host seam, EDITDEMO.EXE in
// pcemu and, for the rows with keys alone, EDITDEMO.EXE in DOSBox are all
// held to these rows. The field is on row 1, from column 1 of which the
// cursor starts. The mouse rows move the mouse off the field before typing:
// a driver shown again puts back the cell it saved under its cursor, so a
// character typed under it would not stay on the screen (DOSBox's driver
// does the same).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "emu/pc/input/steps.h"

namespace editor_cases {

struct Case {
  const char* name;
  std::string text;
  int xstart, xtot, status;
  bool mouse, avanzate, ins;
  int posto;
  std::vector<std::string> steps;
  // What the editing ends with.
  std::string result;
  int lastu, lastd, posto_out;
  bool ins_out;
  std::string field;     // row 1 afterwards, trailing blanks trimmed
  std::string requests;  // AX of every driver request after the reset, in order
  bool dosbox;           // keys alone, 15 at most, no Alt: DOSBox runs it too
};

inline std::vector<Case> cases() {
  const std::string ten(9, ' ');  // columns 1-9 before a field at 10
  return {
      {"typing into an empty field", "", 10, 20, 0, false, false, false, 0, {"keys abc{Enter}"},
       "abc", 13, 0, 13, false, ten + "abc", "1 1 1 1", true},
      {"XTOT 5 takes four characters, a fifth only redraws", "", 1, 5, 0, false, false, false, 0,
       {"keys abcde{Enter}"}, "abcd", 13, 0, 5, false, "abcd", "1 1 1 1 1 1", true},
      {"overwrite on the 2nd character", "abc", 1, 79, 0, false, false, true, 2, {"keys x{Enter}"},
       "axc", 13, 0, 3, true, "axc", "1 1", true},
      {"overwrite just past the end appends", "abc", 1, 79, 0, false, false, true, 9, {"keys x{Enter}"},
       "abcx", 13, 0, 5, true, "abcx", "1 1", true},
      {"Ins switches to overwrite and stays so", "abc", 1, 79, 0, false, false, false, 1,
       {"keys {Ins}x{Enter}"}, "xbc", 13, 0, 2, true, "xbc", "1 1", true},
      {"Backspace just past the end", "abc", 1, 79, 0, false, false, false, 4, {"keys {Backspace}{Enter}"},
       "ab", 13, 0, 3, false, "ab", "1 1", true},
      {"Backspace at the field's start does nothing, not even a redraw", "abc", 1, 79, 0, false, false, false, 1,
       {"keys {Backspace}{Enter}"}, "abc", 13, 0, 1, false, "abc", "1", true},
      {"Del on the 1st character", "abc", 1, 79, 0, false, false, false, 1, {"keys {Del}{Enter}"},
       "bc", 13, 0, 1, false, "bc", "1 1", true},
      {"Del past the end does nothing", "abc", 1, 79, 0, false, false, false, 4, {"keys {Del}{Enter}"},
       "abc", 13, 0, 4, false, "abc", "1", true},
      {"Esc clears, a second Esc ends", "abc", 1, 79, 0, false, false, false, 4, {"keys {Esc}{Esc}"},
       "", 27, 0, 1, false, "", "1 1", true},
      {"Tab without AVANZATE only redraws", "", 1, 79, 0, false, false, false, 0, {"keys ab{Tab}{Enter}"},
       "ab", 13, 0, 3, false, "ab", "1 1 1 1", true},
      {"Tab with AVANZATE ends", "", 1, 79, 0, false, true, false, 0, {"keys ab{Tab}"},
       "ab", 9, 0, 3, false, "ab", "1 1 1", true},
      {"Alt with an extended key ends with AVANZATE, no redraw", "", 1, 79, 0, false, true, false, 0,
       {"keys ab", "hold alt", "keys {Alt-X}", "release alt"}, "ab", 0x2D, 255, 3, false, "ab", "1 1", false},
      {"Alt with an extended key does nothing without AVANZATE", "", 1, 79, 0, false, false, false, 0,
       {"keys a", "hold alt", "keys {Alt-X}", "release alt", "keys b{Enter}"}, "ab", 13, 0, 3, false, "ab",
       "1 1 1", false},
      {"an extended key without Alt ends nothing with AVANZATE", "ab", 1, 79, 0, false, true, false, 0,
       {"keys {Alt-X}{F1}{Enter}"}, "ab", 13, 0, 1, false, "ab", "1", true},
      {"STATUS 1 upper-cases letters only; LASTU as typed", "", 1, 79, 1, false, false, false, 0,
       {"keys aB1{Ctrl-M}"}, "AB1", 13, 0, 4, false, "AB1", "1 1 1 1", true},
      {"STATUS 2 lower-cases", "", 1, 79, 2, false, false, false, 0, {"keys aB1{Enter}"},
       "ab1", 13, 0, 4, false, "ab1", "1 1 1 1", true},
      {"XSTART 0, XTOT 80 and STATUS 3 count as 1, 79 and 0", "", 0, 80, 3, false, false, false, 0,
       {"keys aB{Enter}"}, "aB", 13, 0, 3, false, "aB", "1 1 1", true},
      {"XTOT 0 counts as 79", "", 78, 0, 0, false, false, false, 0, {"keys abc{Enter}"},
       "a", 13, 0, 79, false, std::string(77, ' ') + "a", "1 1 1 1", true},
      {"POSTO beyond the end puts the cursor just past it", "abc", 10, 20, 0, false, false, false, 9,
       {"keys x{Enter}"}, "abcx", 13, 0, 14, false, ten + "abcx", "1 1", true},
      {"POSTO comes back as the column", "abc", 10, 20, 0, false, false, false, 1, {"keys {End}{Enter}"},
       "abc", 13, 0, 13, false, ten + "abc", "1", true},
      {"Home, Right, Left move; typing inserts at the cursor", "abc", 1, 79, 0, false, false, false, 4,
       {"keys {Home}{Right}x{Left}{Left}y{Enter}"}, "yaxbc", 13, 0, 2, false, "yaxbc", "1 1 1", true},
      {"the grey cursor keys (E0h) act as the others", "abc", 1, 79, 0, false, false, false, 4,
       {"keys {GreyHome}z{GreyEnd}{GreyDel}{GreyLeft}{GreyDel}{Enter}"}, "zab", 13, 0, 4, false, "zab",
       "1 1 1", true},
      {"Left and Right stop at the field's edges", "ab", 5, 20, 0, false, false, false, 1,
       {"keys {Left}x{End}{Right}y{Enter}"}, "xaby", 13, 0, 9, false, "    xaby", "1 1 1", true},
      {"other control codes only redraw", "", 1, 79, 0, false, false, false, 0, {"keys a{Ctrl-A}b{Enter}"},
       "ab", 13, 0, 3, false, "ab", "1 1 1 1", true},
      {"a text longer than the field is edited and shortened, not lengthened", "abcdefgh", 1, 5, 0, false, false,
       false, 9, {"keys x{Backspace}{Enter}"}, "abcdefg", 13, 0, 8, false, "abcdefg", "1 1 1", true},
      {"overwrite still replaces left of XTOT in a long text", "abcdefgh", 1, 5, 0, false, false, true, 1,
       {"keys {Home}xyzuv{Enter}"}, "xyzuefgh", 13, 0, 5, true, "xyzuefgh", "1 1 1 1 1 1", true},
      {"XTOT at most XSTART: nothing can be typed", "", 10, 5, 0, false, false, false, 0, {"keys ab{Enter}"},
       "", 13, 0, 10, false, "", "1 1 1", true},
      {"a release over the 2nd character moves the cursor there", "abcdef", 10, 20, 0, true, false, false, 0,
       {"mouse move 80 0", "mouse click left", "mouse move 0 160", "keys Z{Enter}"}, "aZbcdef", 13, 0, 12, false, ten + "aZbcdef",
       "6 1 1 1", false},
      {"a release past the text, inside the field, moves it to the end", "abc", 10, 20, 0, true, false, false, 0,
       {"mouse move 152 0", "mouse click left", "mouse move 0 160", "keys Z{Enter}"}, "abcZ", 13, 0, 14, false, ten + "abcZ",
       "6 1 1 1", false},
      {"two releases between two polls are ignored", "abc", 10, 20, 0, true, false, false, 0,
       {"mouse move 152 0", "mouse click left", "mouse click left", "mouse move 0 160", "keys Z{Enter}"}, "Zabc", 13, 0, 11, false,
       ten + "Zabc", "6 1 1 1", false},
      {"a release right of XTOT is outside the field: nothing without AVANZATE", "abc", 10, 20, 0, true, false,
       false, 4, {"mouse move 160 0", "mouse click left", "mouse move 0 160", "keys Z{Enter}"}, "abcZ", 13, 0, 14, false,
       ten + "abcZ", "6 1 1 1", false},
      {"with AVANZATE a release on another row ends with its column and row", "", 10, 20, 0, true, true, false, 0,
       {"keys ab", "mouse move 40 80", "mouse click left"}, "ab", 6, 11, 12, false, ten + "ab", "1 1 6", false},
      {"with AVANZATE a release left of XSTART on the row ends", "abc", 10, 20, 0, true, true, false, 4,
       {"mouse move 8 0", "mouse click left"}, "abc", 2, 1, 13, false, ten + "abc", "6", false},
      {"with AVANZATE a release right of XTOT on the row ends", "abc", 10, 20, 0, true, true, false, 4,
       {"mouse move 160 0", "mouse click left"}, "abc", 21, 1, 13, false, ten + "abc", "6", false},
      {"Del makes the mouse branch place the cursor again", "abc", 10, 20, 0, true, false, false, 1,
       {"keys {Del}", "mouse move 200 160", "keys {Enter}"}, "bc", 13, 0, 10, false, ten + "bc",
       "1 6 1 1", false},
  };
}

// EDITDEMO's parameters for a row: "xstart xtot status mouse avanzate ins
// posto text".
inline std::string demo_tail(const Case& c) {
  std::string tail;
  for (int v : {c.xstart, c.xtot, c.status, int(c.mouse), int(c.avanzate), int(c.ins), c.posto})
    tail += " " + std::to_string(v);
  return tail + (c.text.empty() ? "" : " " + c.text);
}

// The row's keys as EDITDEMO's /K argument types them into the BIOS buffer
// (plain characters as they are, every other key as \HHHH), and how many.
inline std::string demo_keys(const Case& c, int* count) {
  std::string out;
  *count = 0;
  for (const std::string& step : c.steps) {
    std::vector<uint16_t> keys;
    std::string error;
    if (step.rfind("keys ", 0) != 0 || !emu::parse_key_text(step.substr(5), &keys, &error)) continue;
    for (uint16_t k : keys) {
      unsigned char ch = k & 0xFF;
      ++*count;
      if (k >> 8 == 0 && ch > ' ' && ch < 127 && ch != '\\' && ch != '"' && ch != '\'') {
        out += char(ch);
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\%04X", k);
        out += hex;
      }
    }
  }
  return out;
}

// The rows EDITDEMO prints under the field.
inline std::vector<std::string> demo_report(const Case& c) {
  return {"[" + c.result + "]", "LASTU=" + std::to_string(c.lastu) + " LASTD=" + std::to_string(c.lastd) +
                                    " POSTO=" + std::to_string(c.posto_out) + " INS=" + (c.ins_out ? "1" : "0")};
}

}  // namespace editor_cases

