// MOUSERES.EXE as a file: the MZ header that DOS loads it by, its two
// relocations and its sizes. A wrong field here loads a broken program on a
// real DOS even when pcemu happens to cope.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/common/process.h"

namespace {

const std::string kMessage = "\r\nGestore mouse assente.\r\n$";

struct MzHeader {
  uint16_t last_page_bytes, pages, relocations, header_paragraphs, min_alloc, max_alloc, ss, sp,
      checksum, ip, cs, relocation_table, overlay;
};

class MouseresFile : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dos_test::read_file(KUMEL_MOUSERES_EXE);
    ASSERT_GE(file_.size(), 0x1Cu) << KUMEL_MOUSERES_EXE;
    uint16_t* fields = &h_.last_page_bytes;
    for (int i = 0; i < 13; ++i) fields[i] = word(2 + 2 * i);
  }
  uint16_t word(size_t at) const { return uint16_t(uint8_t(file_[at]) | (uint8_t(file_[at + 1]) << 8)); }
  size_t header_bytes() const { return size_t(h_.header_paragraphs) * 16; }
  size_t image_bytes() const { return file_.size() - header_bytes(); }
  std::string image() const { return file_.substr(header_bytes()); }

  std::string file_;
  MzHeader h_{};
};

TEST_F(MouseresFile, HeaderDescribesTheFileAndASeparateStack) {
  EXPECT_EQ(file_.substr(0, 2), "MZ");
  EXPECT_LT(file_.size(), 512u) << "the whole program fits one disk sector";
  // DOS loads (pages - 1) * 512 + last-page bytes, 0 meaning a full page.
  size_t described = (size_t(h_.pages) - 1) * 512 + (h_.last_page_bytes ? h_.last_page_bytes : 512);
  EXPECT_EQ(described, file_.size());
  ASSERT_LE(header_bytes(), file_.size());
  EXPECT_LT(image_bytes(), 256u) << "the kept 20h paragraphs must cover the whole image";
  EXPECT_EQ(h_.relocations, 2);
  EXPECT_LE(h_.relocation_table + 4u * h_.relocations, header_bytes());

  // Entry inside the image.
  EXPECT_LT(size_t(h_.cs) * 16 + h_.ip, image_bytes());
  // The stack: 1 KB, a segment of its own behind the image (not in the file),
  // and the memory DOS adds beyond the image (min-alloc) covers all of it.
  size_t image_paragraphs = (image_bytes() + 15) / 16;
  EXPECT_EQ(h_.sp, 0x400);
  EXPECT_GE(size_t(h_.ss) * 16, image_bytes()) << "the stack must not overlap the image";
  EXPECT_GE((image_paragraphs + h_.min_alloc) * 16, size_t(h_.ss) * 16 + h_.sp);
  EXPECT_GE(h_.max_alloc, h_.min_alloc);
}

TEST_F(MouseresFile, RelocationsAreTheSegmentWordsOfTwoStartUpInstructions) {
  std::string img = image();
  size_t message_at = img.find(kMessage);
  ASSERT_NE(message_at, std::string::npos) << "message with CR LF on both sides, ended by $";
  EXPECT_EQ(img.find(kMessage, message_at + 1), std::string::npos);
  size_t entry = size_t(h_.cs) * 16 + h_.ip;

  bool data_segment = false, code_segment = false;
  for (int i = 0; i < h_.relocations; ++i) {
    SCOPED_TRACE("relocation " + std::to_string(i));
    uint16_t offset = word(h_.relocation_table + 4 * i);
    uint16_t segment = word(h_.relocation_table + 4 * i + 2);
    size_t at = size_t(segment) * 16 + offset;  // where the fixed-up word is
    ASSERT_GE(at, 1u);
    ASSERT_LE(at + 2, img.size());
    // "MOV reg16, imm16" (B8+r) whose immediate is the word, in the start-up
    // code (at or behind the entry point, not in the resident handler), and
    // the next instruction moves that register into a segment register
    // ("MOV sreg, r16": 8E, mod 11, rm = the register).
    uint8_t opcode = uint8_t(img[at - 1]);
    ASSERT_EQ(opcode & 0xF8, 0xB8) << "not the immediate of MOV reg16, imm16 at " << at;
    EXPECT_GE(at - 1, entry) << "relocated instruction before the start-up code";
    ASSERT_LE(at + 4, img.size());
    EXPECT_EQ(uint8_t(img[at + 2]), 0x8E);
    uint8_t modrm = uint8_t(img[at + 3]);
    EXPECT_EQ(modrm & 0xC7, 0xC0 | (opcode & 7)) << "the loaded register goes into a segment register";

    uint16_t value = word(h_.header_paragraphs * 16 + at);  // relative to the load segment
    if (value == h_.cs) code_segment = true;
    if (size_t(value) * 16 <= message_at && message_at < size_t(value) * 16 + 16) data_segment = true;
  }
  EXPECT_TRUE(data_segment) << "one relocation names the paragraph that holds the message";
  EXPECT_TRUE(code_segment) << "one relocation names the code segment (for the set-vector call)";
}

}  // namespace
