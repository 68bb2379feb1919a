// Random input against the parts of the emulated PC that read what a guest
// program or a file hands them: the interrupt services with arbitrary
// registers and pointers, and the program loader with arbitrary files. Under
// the sanitizer build this is the out-of-bounds and undefined-behaviour
// check; everywhere it checks that nothing leaves the machine's ranges.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "emu/pc/machine.h"

namespace {

TEST(PcRandomInput, ServicesTakeAnyRegisters) {
  std::mt19937 rng(1222);
  const uint8_t vectors[] = {0x10, 0x16, 0x1A, 0x21, 0x33};
  for (int round = 0; round < 800; ++round) {
    emu::Machine m;
    m.dos.init_memory();
    m.dos.current_psp = 0x0900;
    for (int k = 0; k < 8; ++k) m.keyboard.push_key(uint16_t(rng()));
    for (int call = 0; call < 24; ++call) {
      emu::Regs r{};
      r.eax = rng();
      r.ebx = rng();
      r.ecx = rng() & (rng() % 2 ? 0xFFFF : 0x00FF);  // counts: sometimes huge
      r.edx = rng();
      r.esi = rng();
      r.edi = rng();
      r.ebp = rng();
      r.ds = uint16_t(rng());
      r.es = uint16_t(rng());
      r.flags = uint16_t(rng());
      uint8_t vector = vectors[rng() % sizeof vectors];
      if (vector == 0x21 && rng() % 2) r.set_ah(uint8_t(rng() % 0x63));  // the functions DOS has
      SCOPED_TRACE(testing::Message() << "round " << round << " INT " << std::hex << int(vector) << " AX=" << r.ax());
      try {
        m.interrupt(vector, r);
      } catch (const emu::RunAborted&) {
        // a read with no keys left: the run ends, as it must
      }
      ASSERT_GE(m.video.cursor_column(), 1);
      ASSERT_LE(m.video.cursor_column(), emu::kColumns);
      ASSERT_GE(m.video.cursor_row(), 1);
      ASSERT_LE(m.video.cursor_row(), emu::kRows);
      if (m.dos.program_end) m.dos.end_program();
    }
  }
}

TEST(PcRandomInput, LoaderTakesAnyFile) {
  std::mt19937 rng(2212);
  int loaded = 0;
  for (int round = 0; round < 1500; ++round) {
    std::vector<uint8_t> file(rng() % 700);
    for (uint8_t& b : file) b = uint8_t(rng());
    if (file.size() >= 2 && rng() % 4 != 0) {
      file[0] = 'M';
      file[1] = 'Z';
      // Small header fields more often, so more files get past the checks.
      for (size_t at = 2; at < 0x1C && at + 1 < file.size(); at += 2)
        if (rng() % 2) {
          file[at] = uint8_t(rng() % 8);
          file[at + 1] = 0;
        }
    }
    SCOPED_TRACE(testing::Message() << "round " << round << ", " << file.size() << " bytes");
    emu::Machine m;
    m.dos.init_memory();
    m.dos.current_psp = 0x0900;
    const uint16_t free_before = m.dos.largest_free();
    emu::LoadedProgram p = m.dos.load_program(file, "C:\\RANDOM.EXE", "tail");
    if (p.error != 0) {
      ASSERT_EQ(m.dos.largest_free(), free_before) << "a refused load keeps nothing";
      ASSERT_EQ(m.dos.current_psp, 0x0900);
      continue;
    }
    ++loaded;
    ASSERT_EQ(m.dos.current_psp, p.psp);
    m.dos.program_end = emu::ProgramEnd{0, false, 0};
    m.dos.end_program();
    ASSERT_EQ(m.dos.largest_free(), free_before) << "an ended program gives everything back";
  }
  EXPECT_GT(loaded, 300) << "the files must reach the loader's later steps too";
}

}  // namespace
