// Program load (MZ and COM) and program end: the prefix, the environment,
// the image and its relocations, the memory a program leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emu/pc/machine.h"
#include "support.h"

namespace {

using test_support::call;
using test_support::regs;

// Stands for the program that loads the others. It is only a number here: no prefix is built at
// that segment.
constexpr uint16_t kParent = 0x0900;

// An MZ file: 2-paragraph header, one relocation (the word at image offset
// 1), a 5-byte image "mov ax, seg image; int 20h".
std::vector<uint8_t> tiny_mz(uint16_t min_alloc = 0x10, uint16_t max_alloc = 0x20) {
  // 20h bytes of header and 5 of image. Bytes not set below stay zero, among them the segment half
  // of the relocation entry at 1Eh.
  std::vector<uint8_t> f(0x25, 0);
  auto w = [&](size_t at, uint16_t v) {
    f[at] = uint8_t(v);
    f[at + 1] = uint8_t(v >> 8);
  };
  f[0] = 'M';
  f[1] = 'Z';
  w(0x02, 0x25);       // bytes in the last page
  w(0x04, 1);          // pages
  w(0x06, 1);          // relocations
  w(0x08, 2);          // header paragraphs
  w(0x0A, min_alloc);
  w(0x0C, max_alloc);
  w(0x0E, 0);          // SS
  w(0x10, 0x100);      // SP
  w(0x14, 0);          // IP
  w(0x16, 0);          // CS
  w(0x18, 0x1C);       // relocation table
  w(0x1C, 1);          // offset 1, segment 0
  // The zero operand at offsets 1 and 2 is what the relocation changes: the loader adds the load
  // segment to it.
  const uint8_t image[] = {0xB8, 0x00, 0x00, 0xCD, 0x20};
  for (size_t i = 0; i < sizeof image; ++i) f[0x20 + i] = image[i];
  return f;
}

struct DosPc {
  emu::Machine m;
  DosPc() {
    m.dos.init_memory();
    m.dos.current_psp = kParent;
  }
  // Reads up to the first zero byte, so text that ends in another way, like the command tail with
  // its carriage return, has to be cut by the caller.
  std::string string_at(uint32_t at) {
    std::string s;
    while (char c = char(m.memory.read8(at++))) s.push_back(c);
    return s;
  }
  // FFFFh means that no block starts at that segment, which keeps it apart from 0, a free block.
  uint16_t owner_of(uint16_t segment) {
    for (const emu::MemoryBlock& b : m.dos.memory_blocks())
      if (b.segment == segment) return b.owner;
    return 0xFFFF;
  }
  uint16_t paragraphs_of(uint16_t segment) {
    for (const emu::MemoryBlock& b : m.dos.memory_blocks())
      if (b.segment == segment) return b.paragraphs;
    return 0;
  }
};

struct Dos : ::testing::Test, DosPc {};

TEST_F(Dos, ComFileGetsThePrefixTheEnvironmentAndTheWholeSegment) {
  emu::LoadedProgram p = m.dos.load_program({0xCD, 0x20}, "C:\\TOOL.COM", " on /x");
  ASSERT_EQ(p.error, 0);
  uint32_t psp = emu::linear(p.psp, 0);
  EXPECT_EQ(m.memory.read16(psp), 0x20CD);
  EXPECT_EQ(m.memory.read16(psp + 0x02), emu::kArenaEnd) << "a COM file gets all of memory";
  EXPECT_EQ(m.memory.read16(psp + 0x16), kParent);
  EXPECT_EQ(m.memory.read16(psp + 0x2C), p.environment);
  // The length byte counts the 6 characters of the tail and leaves out the carriage return that
  // follows them.
  EXPECT_EQ(m.memory.read8(psp + 0x80), 6);
  EXPECT_EQ(string_at(psp + 0x81).substr(0, 7), " on /x\r");
  EXPECT_EQ(m.memory.read16(emu::linear(p.psp, 0x100)), 0x20CD) << "the image at PSP:100h";
  EXPECT_EQ(p.cs, p.psp);
  EXPECT_EQ(p.ss, p.psp);
  EXPECT_EQ(p.ip, 0x100);
  EXPECT_EQ(p.sp, 0xFFFE);
  EXPECT_EQ(m.memory.read16(emu::linear(p.ss, p.sp)), 0) << "RET ends the program through PSP:0";
  EXPECT_EQ(m.dos.current_psp, p.psp);

  uint32_t env = emu::linear(p.environment, 0);
  EXPECT_EQ(string_at(env), "COMSPEC=C:\\COMMAND.COM");
  // 22 characters and their zero byte; PATH below takes 8 and 1.
  env += 23;
  EXPECT_EQ(string_at(env), "PATH=C:\\");
  env += 9;
  EXPECT_EQ(m.memory.read8(env), 0) << "the variables end with an empty one";
  // The word after the empty variable counts the strings that follow, here just the program's
  // path.
  EXPECT_EQ(m.memory.read16(env + 1), 1);
  EXPECT_EQ(string_at(env + 3), "C:\\TOOL.COM");
  EXPECT_EQ(owner_of(p.environment), p.psp);
  // The program's block reaches the arena's end, so the environment lies before it and the program
  // is entry 1. The name comes without the extension.
  EXPECT_EQ(m.dos.memory_blocks()[1].name, "TOOL");
}

TEST_F(Dos, MzFileIsRelocatedAndGetsWhatItsHeaderAsks) {
  emu::LoadedProgram p = m.dos.load_program(tiny_mz(), "C:\\TINY.EXE", "");
  ASSERT_EQ(p.error, 0);
  uint16_t load = uint16_t(p.psp + 0x10);
  EXPECT_EQ(p.cs, load);
  EXPECT_EQ(p.ip, 0);
  EXPECT_EQ(p.ss, load);
  EXPECT_EQ(p.sp, 0x100);
  EXPECT_EQ(m.memory.read8(emu::linear(load, 0)), 0xB8);
  EXPECT_EQ(m.memory.read16(emu::linear(load, 1)), load) << "the relocation got the load segment";
  // The 5-byte image rounds up to one paragraph, which makes 31h in all.
  EXPECT_EQ(paragraphs_of(p.psp), 0x10 + 1 + 0x20) << "prefix, image, and the maximum allocation";
  EXPECT_EQ(m.memory.read8(emu::linear(p.psp, 0x80)), 0);
  EXPECT_EQ(m.memory.read8(emu::linear(p.psp, 0x81)), 0x0D);
}

TEST_F(Dos, LoadRefusalsLeaveMemoryAsItWas) {
  struct Row {
    const char* name;
    std::vector<uint8_t> file;
    uint16_t error;
  };
  std::vector<uint8_t> short_header = tiny_mz();
  short_header.resize(0x10);
  std::vector<uint8_t> header_past_end = tiny_mz();
  header_past_end[0x08] = 0x10;  // 100h bytes of header in a 25h-byte file
  std::vector<uint8_t> relocations_past_end = tiny_mz();
  // 40h entries of 4 bytes from 1Ch on would end at 11Ch, in a file of 25h bytes.
  relocations_past_end[0x06] = 0x40;
  const Row rows[] = {
      {"header cut short", short_header, emu::dos_error::kBadFormat},
      {"header longer than the file", header_past_end, emu::dos_error::kBadFormat},
      {"relocation table past the end", relocations_past_end, emu::dos_error::kBadFormat},
      {"minimum allocation beyond memory", tiny_mz(0xFFFF, 0xFFFF), emu::dos_error::kInsufficientMemory},
      {"COM file over 64 KB", std::vector<uint8_t>(0x10000, 0x90), emu::dos_error::kInsufficientMemory},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DosPc t;
    emu::LoadedProgram p = t.m.dos.load_program(row.file, "C:\\BAD.EXE", "");
    EXPECT_EQ(p.error, row.error);
    // One free block less its control block. An environment allocated before the refusal and not
    // given back would make this smaller.
    EXPECT_EQ(t.m.dos.largest_free(), emu::kArenaEnd - emu::kArenaStart - 1);
    EXPECT_EQ(t.m.dos.current_psp, kParent);
  }
}

TEST_F(Dos, EndingGivesBackEveryBlockAndTheVectors) {
  // Has to be set before the load, which saves the terminate address in the new prefix; the end of
  // the program restores it from there.
  m.set_vector(0x22, 0x1234, 0x5678);
  emu::LoadedProgram p = m.dos.load_program(tiny_mz(), "C:\\TINY.EXE", "");
  uint16_t extra = 0;
  // A block beyond the environment and the program itself, so that the end has to release
  // everything the program owns and not just what loading made.
  m.dos.allocate(0x40, p.psp, &extra, nullptr);
  m.set_vector(0x22, 0xDEAD, 0xBEEF);  // the program's own terminate address
  call(m, 0x21, regs(0x4C05));
  // The return value is the number of bytes that stay resident, none after function 4Ch.
  EXPECT_EQ(m.dos.end_program(), 0u);
  EXPECT_EQ(m.vector(0x22), 0x12345678u) << "back from the prefix";
  EXPECT_EQ(m.dos.current_psp, kParent);
  for (const emu::MemoryBlock& b : m.dos.memory_blocks()) EXPECT_EQ(b.owner, 0) << b.segment;
  // AH is 0 for a normal end, and AL is the exit code 5 given to 4Ch.
  EXPECT_EQ(call(m, 0x21, regs(0x4D00)).ax(), 0x0005);
  EXPECT_FALSE(m.dos.program_end);
}

TEST_F(Dos, StayingResidentKeepsExactlyTheParagraphsAskedFor) {
  struct Row {
    const char* name;
    uint8_t vector;
    uint16_t ax, dx;
    uint16_t kept;
  };
  // Loading gives the program 31h paragraphs, so every row shrinks its block. INT 27h takes bytes
  // in DX: 101h is 16 full paragraphs and one byte, which makes 11h.
  const Row rows[] = {
      {"INT 21h 31h, 20h paragraphs", 0x21, 0x3100, 0x20, 0x20},
      {"INT 21h 31h below the prefix: 6 paragraphs", 0x21, 0x3100, 2, 6},
      {"INT 27h, bytes rounded up", 0x27, 0, 0x101, 0x11},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // What stays resident keeps its memory, so each row starts on a new machine.
    DosPc t;
    emu::LoadedProgram p = t.m.dos.load_program(tiny_mz(), "C:\\TINY.EXE", "");
    call(t.m, row.vector, regs(row.ax, 0, 0, row.dx));
    EXPECT_EQ(t.m.dos.end_program(), uint32_t(row.kept) * 16);
    EXPECT_EQ(t.paragraphs_of(p.psp), row.kept);
    EXPECT_EQ(t.owner_of(p.psp), p.psp);
    EXPECT_EQ(t.owner_of(p.environment), p.psp) << "the environment stays too";
    EXPECT_EQ(t.m.dos.current_psp, kParent);
    EXPECT_EQ(call(t.m, 0x21, regs(0x4D00)).ah(), 3) << "ended resident";
  }
}

}  // namespace
