// The report's text helpers: hexadecimal of a fixed or the needed width, and
// code page 437 shown as UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "emu/pc/text.h"

namespace {

// Checks the two conversions with tables of input and expected text: numbers to uppercase
// hexadecimal, and single screen bytes to UTF-8. One direct call to the encoder covers a code
// point that no code page byte reaches.
TEST(Text, HexHasTheWidthAskedOrTheOneTheValueNeeds) {
  struct Row {
    uint32_t value;
    int digits;
    const char* text;
  };
  // A width of 0 means as many digits as needed, at least one; a fixed width pads with zeros or
  // drops the high digits, so 0x12345 in 4 gives 2345.
  const Row rows[] = {
      {0x1A, 4, "001A"},       {0x12345, 4, "2345"},    {0xB800, 8, "0000B800"},
      {0x1A, 0, "1A"},         {0, 0, "0"},             {0xFFFFFFFF, 0, "FFFFFFFF"},
      {0x10000000, 0, "10000000"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(emu::hex(row.value, row.digits), row.text);
  }
}

TEST(Text, Cp437ShowsTheGlyphsOfTheScreen) {
  struct Row {
    uint8_t c;
    const char* utf8;
  };
  const Row rows[] = {
      {0x00, " "},            {0x01, "\u263A"},  {0x41, "A"},       {0x7F, "\u2302"},
      {0x80, "\u00C7"},       {0xDB, "\u2588"},  {0xE1, "\u00DF"},  {0xFF, "\u00A0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.c));
    EXPECT_EQ(emu::cp437_to_utf8(row.c), row.utf8);
  }
  std::string astral;
  emu::append_utf8(astral, 0x1F600);
  EXPECT_EQ(astral, "\xF0\x9F\x98\x80") << "beyond the plane code page 437 needs, four bytes";
}

}  // namespace
