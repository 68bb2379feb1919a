// ZEFO.EXE as a file: the MZ header DOS loads it by, and the size and memory
// budgets that can be read off it (bench/budgets.sh reports the figures).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint32_t word_at(const std::vector<uint8_t>& b, size_t at) { return uint32_t(b[at] | (b[at + 1] << 8)); }

TEST(ZefoExeFile, HeaderAndBudgets) {
  for (const char* path : {KUMEL_ZEFO_EXE, KUMEL_PROBE_EXE}) {
    SCOPED_TRACE(path);
    std::vector<uint8_t> exe = read_file(path);
    ASSERT_GE(exe.size(), 64u);
    EXPECT_EQ(exe[0], 'M');
    EXPECT_EQ(exe[1], 'Z');
    uint32_t pages = word_at(exe, 4), last = word_at(exe, 2);
    EXPECT_EQ((pages - 1) * 512 + (last == 0 ? 512 : last), exe.size()) << "the header's file size";
    EXPECT_EQ(word_at(exe, 6), 0u) << "no relocations: segments come from CS at run time";
    uint32_t header = word_at(exe, 8) * 16, min_alloc = word_at(exe, 10), max_alloc = word_at(exe, 12);
    EXPECT_EQ(min_alloc, max_alloc) << "DOS gives exactly what the program needs, the rest stays free";
    // The program's block: PSP, load module, bss, stacks, IDT.
    uint32_t block = 256 + uint32_t(exe.size()) - header + min_alloc * 16;
    EXPECT_LE(block, 64u * 1024) << "conventional memory while it runs";
    EXPECT_EQ(word_at(exe, 0x0E), 0u) << "SS: the stub's own segment";
    EXPECT_LE(256 + (word_at(exe, 0x10) & 0xFFFFu), block) << "SP inside the block";
  }
  EXPECT_LE(read_file(KUMEL_ZEFO_EXE).size(), 8u * 1024) << "the 8 KB file budget";
}

}  // namespace
