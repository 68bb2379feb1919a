// Text helpers for host code that shows the machine to people: fixed-width
// hexadecimal and code page 437 as UTF-8. The one place either is done.
#pragma once

#include <cstdint>
#include <string>

namespace emu {

// Upper-case hexadecimal with exactly `digits` digits (the value is cut to
// them): hex(0x1A, 4) is "001A"; with 0 digits, as many as the value needs
// (at least one): hex(0x1A, 0) is "1A".
std::string hex(uint32_t value, int digits);

// Appends one Unicode code point (up to U+FFFF is all code page 437 needs;
// beyond it, four bytes) as UTF-8.
void append_utf8(std::string& out, char32_t code_point);

// The character a code page 437 byte shows on the screen, as UTF-8: the
// control-code positions as their glyphs (01h is U+263A), 7Fh as U+2302,
// 00h as a blank.
std::string cp437_to_utf8(uint8_t c);

}  // namespace emu
