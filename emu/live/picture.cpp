/*
 * Renders the machine's text screen into an RGB buffer in memory and encodes that as a PNG with
 * libpng. write_png runs the whole chain: load_font fills the glyph table, draw_screen paints the
 * cells and then the cursor, and save_png writes the result. A step that fails returns false with
 * the reason in *error, and the next one does not run. The pixel loops check no bounds, so
 * kColumns x 8 and kRows x 16 have to match the picture's size.
 */
#include "emu/live/picture.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "emu/pc/machine.h"

namespace emu::live {
namespace {

constexpr uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr int kPsfHeader = 4;

// Paints one cell: its glyph in the foreground, the rest in the background.
void draw_cell(std::vector<uint8_t>& rgb, const Font& font, int column0, int row0, uint16_t cell) {
  // Attribute 1Eh, for example, gives foreground 14 (yellow) on background 1 (blue); bit 7 is left
  // out of both.
  uint8_t attr = uint8_t(cell >> 8);
  uint32_t fg = vga_colour(attr & 0x0F), bg = vga_colour((attr >> 4) & 0x07);
  const uint8_t* glyph = &font.rows[size_t(cell & 0xFF) * kGlyphHeight];
  for (int y = 0; y < kGlyphHeight; ++y)
    for (int x = 0; x < 8; ++x) {
      uint32_t c = (glyph[y] & (0x80 >> x)) ? fg : bg;
      // Three bytes a pixel, rows without padding: cell (2, 1), y 3, x 5 is pixel 19 * 640 + 21 =
      // 12181, so byte 36543.
      uint8_t* p = &rgb[(size_t(row0 * kGlyphHeight + y) * kPictureWidth + size_t(column0 * 8 + x)) * 3];
      p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c);
    }
}

void draw_cursor(std::vector<uint8_t>& rgb, const Machine& m) {
  int column0 = m.video.cursor_column() - 1, row0 = m.video.cursor_row() - 1;
  // A cursor outside the 80 x 25 cells is not drawn; its offsets would fall outside the buffer.
  if (column0 < 0 || column0 >= kColumns || row0 < 0 || row0 >= kRows) return;
  uint32_t c = vga_colour(m.video.cell(column0 + 1, row0 + 1) >> 8 & 0x0F);
  for (int y = 14; y < kGlyphHeight; ++y)
    for (int x = 0; x < 8; ++x) {
      uint8_t* p = &rgb[(size_t(row0 * kGlyphHeight + y) * kPictureWidth + size_t(column0 * 8 + x)) * 3];
      p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c);
    }
}

bool save_png(const std::vector<uint8_t>& rgb, const std::string& path, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = kPictureWidth;
  image.height = kPictureHeight;
  image.format = PNG_FORMAT_RGB;
  bool ok = png_image_write_to_stdio(&image, f, 0, rgb.data(), 0, nullptr) != 0;
  // fclose comes first in the expression so that the file is closed even after a failed write, and
  // its result counts because buffered bytes may reach the disk only here.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) *error = "cannot write " + path + ": " + (image.message[0] ? image.message : std::strerror(errno));
  return ok;
}

}  // namespace

uint32_t vga_colour(int index) {
  static constexpr uint32_t kPalette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                            0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                            0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  return kPalette[index & 15];
}

bool load_font(const std::string& path, Font* font, std::string* error) {
  gzFile f = gzopen(path.c_str(), "rb");  // reads plain files as they are, too
  if (!f) {
    *error = "cannot read the font " + path + ": " + std::strerror(errno ? errno : ENOENT);
    return false;
  }
  uint8_t header[kPsfHeader];
  int got = gzread(f, header, sizeof header);
  bool ok = got == kPsfHeader && header[0] == kPsf1Magic[0] && header[1] == kPsf1Magic[1] &&
            header[3] == kGlyphHeight;
  // Skipped when the header was wrong. The 256 glyphs of 16 bytes make 4096, and a file that ends
  // sooner is refused, though rows may then be partly filled.
  ok = ok && gzread(f, font->rows.data(), unsigned(font->rows.size())) == int(font->rows.size());
  gzclose(f);
  if (!ok) *error = "the font " + path + " is not a PSF font of 8 x 16 glyphs";
  return ok;
}

std::vector<uint8_t> draw_screen(const Machine& m, const Font& font) {
  std::vector<uint8_t> rgb(size_t(kPictureWidth) * kPictureHeight * 3);
  for (int row = 1; row <= kRows; ++row)
    for (int column = 1; column <= kColumns; ++column) draw_cell(rgb, font, column - 1, row - 1, m.video.cell(column, row));
  // After the cells, which would otherwise paint over it.
  draw_cursor(rgb, m);
  return rgb;
}

bool write_png(const Machine& m, const std::string& path, std::string* error) {
  Font font;
  return load_font(kDefaultFont, &font, error) && save_png(draw_screen(m, font), path, error);
}

}  // namespace emu::live
