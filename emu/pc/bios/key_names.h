// Keys by name, as the BIOS of a 101-key keyboard gives them to INT 16h
// 10h: (scan code << 8) | character. Extended keys have character 0, the
// grey-block copies of the cursor keys character E0h ("GreyLeft").
//
// Names, case-insensitive: Enter, Esc, Tab, Backspace, Space, Ins, Del,
// Home, End, PgUp, PgDn, Up, Down, Left, Right, the Grey forms of the ten
// keys from Ins to Right, F1-F12, Alt-A .. Alt-Z, Alt-0 .. Alt-9,
// Alt-F1 .. Alt-F10, Ctrl-A .. Ctrl-Z (the control codes 1-26), and
// 0xHHHH for any key word.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace emu {

std::optional<uint16_t> key_named(const std::string& name);

}  // namespace emu
