// Scripted input: the steps of a user at the keyboard and the mouse, queued
// on the machine's keyboard script (bios/keyboard.h) in order, so that an
// action happens once the program has taken every key before it.
//
//   keys TEXT              types TEXT: each byte a key (character, scan
//                          code 0), {Name} a named key (bios/key_names.h),
//                          {{ a "{"
//   hold KEY, release KEY  Shift (the left one), LShift, RShift, Ctrl or Alt
//                          held down or let go: the shift flags at 40:17h
//   mouse move X Y         the mouse to pixel (X, Y), 8 to a text cell,
//                          kept inside the driver's limits
//   mouse press BUTTON     left, right or middle down (no change when it is)
//   mouse release BUTTON   up again: the driver counts the release and keeps
//                          where it was (INT 33h 06h)
//   mouse click BUTTON     press and release
//
// Words are separated by blanks and case-insensitive; TEXT is taken as it
// stands after "keys ".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emu {

class Machine;

// The key words of a keys TEXT; false, with the reason in *error, for an
// unknown or unclosed {name}.
bool parse_key_text(const std::string& text, std::vector<uint16_t>* keys, std::string* error);

// Queues one step on the machine; false, with the reason in *error, for a
// step that is not one (nothing queued then).
bool add_input_step(Machine& machine, const std::string& step, std::string* error);

}  // namespace emu
