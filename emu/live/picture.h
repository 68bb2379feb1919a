// Pictures of the text screen: the 80 x 25 cells as a VGA shows them in
// mode 3 with its 8 x 16 font, 640 x 400 pixels, written as a PNG.
//
// The glyphs come from a PC console font of the system (PSF version 1,
// 256 glyphs of 8 x 16 in code page 437 order: kDefaultFont, from Debian's
// console-data), never drawn by hand. Colours are the VGA's 16 of the
// default palette (brown, not dark yellow, at 6). Attribute bit 7 is blink,
// as a VGA sets it up: the picture shows the moment blinking characters are
// on, with the background of the low three bits. The hardware cursor is
// drawn as a VGA draws the default one, on the cell's scan lines 14 and 15
// in its foreground colour. The mouse's text cursor is in the cells (the
// driver draws it into video memory), so it is in the picture as well.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace emu {
class Machine;
}

namespace emu::live {

constexpr int kPictureWidth = 640, kPictureHeight = 400;
constexpr int kGlyphHeight = 16;

#ifndef PCEMU_FONT
#define PCEMU_FONT "/usr/share/consolefonts/default8x16.psf.gz"
#endif
constexpr const char* kDefaultFont = PCEMU_FONT;

// A colour as 0xRRGGBB: the VGA's colour `index` (0-15).
uint32_t vga_colour(int index);

struct Font {
  std::array<uint8_t, 256 * kGlyphHeight> rows{};  // one byte a scan line, bit 7 leftmost
};

// Reads a PSF 1 font of 8 x 16 glyphs, gzip-compressed or not; false, with
// the reason, for a file that is not one.
bool load_font(const std::string& path, Font* font, std::string* error);

// The screen as RGB bytes, kPictureWidth x kPictureHeight, row by row.
std::vector<uint8_t> draw_screen(const Machine& machine, const Font& font);

// The screen with kDefaultFont as a PNG file at `path`; false, with the
// reason, when the font or the file cannot be had.
bool write_png(const Machine& machine, const std::string& path, std::string* error);

}  // namespace emu::live
