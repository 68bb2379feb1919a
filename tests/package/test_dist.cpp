// The DOS distribution as a user unpacks it: the ZIP through unzip, the
// floppy image through mtools. Both must hold exactly the four files, the
// programs byte for byte as built, and texts a DOS reads: CR LF line ends
// and code page 437 (an accented letter left in UTF-8 or in Latin-1 shows
// as box drawing or Greek on a DOS screen).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/process.h"

namespace {

using dos_test::read_file;
using dos_test::run_process;

// As zip lists them; DOS sees the same paths with backslashes.
const std::vector<std::string> kFiles = {"BIN/MOUSERES.EXE", "BIN/ZEFO.EXE", "DOC/LEGGIMI.TXT", "FILE_ID.DIZ"};

std::string unzipped(const std::string& name) {
  dos_test::ProcessResult r = run_process({"unzip", "-p", KUMEL_DIST_ZIP, name});
  EXPECT_EQ(r.status, 0) << "unzip -p " << name;
  return r.out;
}

std::string from_image(const std::string& name) {
  setenv("MTOOLS_SKIP_CHECK", "1", 1);
  dos_test::ProcessResult r = run_process({"mcopy", "-n", "-i", KUMEL_DIST_IMAGE, "::" + name, "-"});
  EXPECT_EQ(r.status, 0) << "mcopy ::" << name;
  return r.out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The letters of code page 437 with accents and the like (80h-9Ah, A0h-A5h):
// the only bytes above 7Fh an Italian text has.
bool cp437_letter(unsigned char c) { return (c >= 0x80 && c <= 0x9A) || (c >= 0xA0 && c <= 0xA5); }

// Why `text` is no DOS text, or "" when it is one: CR LF after every line,
// no other control character, bytes above 7Fh only code page 437 letters.
std::string dos_text_fault(const std::string& text) {
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) return "does not end with CR LF";
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::string at = " at byte " + std::to_string(i);
    if (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return "CR without LF" + at;
    if (c == '\n' && (i == 0 || text[i - 1] != '\r')) return "LF without CR" + at;
    if ((c < 0x20 && c != '\r' && c != '\n') || c == 0x7F) return "control character" + at;
    if (c >= 0x80 && !cp437_letter(c)) return "byte " + std::to_string(c) + " is no code page 437 letter" + at;
  }
  return "";
}

TEST(DosDistribution, ZipHoldsTheFourFiles) {
  dos_test::ProcessResult r = run_process({"unzip", "-Z1", KUMEL_DIST_ZIP});
  ASSERT_EQ(r.status, 0);
  std::vector<std::string> listed = lines_of(r.out);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, kFiles);
}

TEST(DosDistribution, ProgramsAreTheBuiltOnes) {
  const struct {
    const char* name;
    std::string built;
  } rows[] = {{"BIN/ZEFO.EXE", read_file(KUMEL_ZEFO_EXE)}, {"BIN/MOUSERES.EXE", read_file(KUMEL_MOUSERES_EXE)}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_FALSE(row.built.empty());
    EXPECT_TRUE(unzipped(row.name) == row.built) << "the ZIP's copy differs from the build's";
  }
}

TEST(DosDistribution, TextsAreDosTextsInCodePage437) {
  for (const char* name : {"DOC/LEGGIMI.TXT", "FILE_ID.DIZ"}) {
    SCOPED_TRACE(name);
    std::string text = unzipped(name);
    EXPECT_EQ(dos_text_fault(text), "");
    // The version the project carries, put in at packing time.
    EXPECT_NE(text.find(KUMEL_VERSION), std::string::npos);
  }
  // The accented letters made it through the conversion ("velocità").
  EXPECT_NE(unzipped("DOC/LEGGIMI.TXT").find("velocit\x85"), std::string::npos);
}

// A DOS program reading the instructions finds what a user needs: every
// option, the exit codes and the line for AUTOEXEC.BAT.
TEST(DosDistribution, InstructionsCoverOptionsExitCodesAndAutoexec) {
  std::string text = unzipped("DOC/LEGGIMI.TXT");
  for (const char* needle : {"ON ", "OFF ", "/A<nn>", "/O<xx>", "/V<yy>", "/?", "ERRORLEVEL", "AUTOEXEC.BAT",
                             "MOUSERES.EXE\r\n", "Gestore mouse assente."}) {
    SCOPED_TRACE(needle);
    EXPECT_NE(text.find(needle), std::string::npos);
  }
}

// The description is one paragraph in the size BBS and package tools show:
// at most 10 lines of at most 45 columns.
TEST(DosDistribution, DescriptionFitsFileIdDiz) {
  std::vector<std::string> lines = lines_of(unzipped("FILE_ID.DIZ"));
  ASSERT_FALSE(lines.empty());
  EXPECT_LE(lines.size(), 10u);
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    EXPECT_LE(line.size(), 46u);  // 45 columns and the CR
    EXPECT_FALSE(line == "\r") << "an empty line ends the paragraph early";
  }
}

TEST(DosDistribution, FloppyImageIsA144MbFat12DiskWithTheSameFiles) {
  std::string image = read_file(KUMEL_DIST_IMAGE);
  ASSERT_EQ(image.size(), 1474560u);
  EXPECT_EQ(image.substr(510, 2), "\x55\xAA");
  EXPECT_EQ(image.substr(54, 8), "FAT12   ");
  for (const std::string& name : kFiles) {
    SCOPED_TRACE(name);
    std::string zipped = unzipped(name);
    ASSERT_FALSE(zipped.empty());
    EXPECT_TRUE(from_image(name) == zipped) << "the image's copy differs from the ZIP's";
  }
}

}  // namespace
