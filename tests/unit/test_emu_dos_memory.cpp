// The DOS memory arena: INT 21h 48h, 49h, 4Ah, registers in, registers,
// flags and control blocks out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "emu/pc/machine.h"
#include "support.h"

namespace {

// A 64 KB arena: one control block at 1000h, one free block of FFFh paragraphs.
constexpr uint16_t kFirst = 0x1000, kEnd = 0x2000;

// A machine whose DOS manages the small arena, with 0900h as the running program. Tests send
// requests through call() or allocate() and read the resulting chain back with layout(). It is
// kept apart from the gtest fixture so that table rows can each work on a fresh one.
struct ArenaPc {
  emu::Machine m;
  ArenaPc() {
    m.dos.init_memory(kFirst, kEnd);
    m.dos.current_psp = 0x0900;
  }
  emu::Regs call(uint8_t ah, uint16_t bx, uint16_t es = 0) {
    return test_support::call(m, 0x21, test_support::regs(uint16_t(ah << 8), bx, 0, 0, 0, es));
  }
  // Returns the data segment, one paragraph past its control block. A refused request fails the
  // test but does not stop it, and the value is then the DOS error code in AX.
  uint16_t allocate(uint16_t paragraphs) {
    emu::Regs r = call(0x48, paragraphs);
    EXPECT_FALSE(r.flags & emu::kCarryFlag) << "allocating " << paragraphs;
    return r.ax();
  }
  // The arena as "segment:paragraphs:owner" items, owner 0 for free.
  std::vector<std::string> layout() {
    std::vector<std::string> out;
    // Segments count from kFirst, so the first block is 1, and any owner shows as 1. Tests that
    // care which program owns a block read memory_blocks() themselves.
    for (const emu::MemoryBlock& b : m.dos.memory_blocks())
      out.push_back(std::to_string(b.segment - kFirst) + ":" + std::to_string(b.paragraphs) + ":" +
                    std::to_string(b.owner ? 1 : 0));
    return out;
  }
};

struct Arena : ::testing::Test, ArenaPc {};

TEST_F(Arena, AllocationIsFirstFitAndSplitsTheFreeBlock) {
  EXPECT_EQ(allocate(0x10), kFirst + 1);
  EXPECT_EQ(allocate(0x20), kFirst + 0x12);
  // The first block covers 1001h to 1010h, so the next control block is at 1011h. The second ends
  // at 1031h, and 2000h - 1033h = FCDh (4045) paragraphs stay free.
  EXPECT_EQ(layout(), (std::vector<std::string>{"1:16:1", "18:32:1", "51:4045:0"}));
  EXPECT_EQ(m.dos.memory_blocks()[0].owner, 0x0900) << "the running program owns what it asks for";
  EXPECT_EQ(m.memory.read8(kFirst * 16), 'M');
  EXPECT_EQ(m.memory.read8((kFirst + 0x32) * 16), 'Z') << "the last block keeps the Z";
}

TEST_F(Arena, FreedNeighboursMergeWhenTheNextRequestWalksThem) {
  uint16_t a = allocate(0x10), b = allocate(0x10);
  // This block stays in use and bounds the hole at 10h + 1 + 10h = 21h paragraphs. Without it the
  // freed blocks could merge with the free tail too, and the request below would prove less.
  allocate(0x10);
  EXPECT_FALSE(call(0x49, 0, a).flags & emu::kCarryFlag);
  EXPECT_FALSE(call(0x49, 0, b).flags & emu::kCarryFlag);
  EXPECT_EQ(allocate(0x21), a) << "two blocks of 10h and the control block between them";
}

TEST_F(Arena, ResizeShrinksAndGrowsInPlace) {
  uint16_t a = allocate(0x40);
  emu::Regs r = call(0x4A, 0x10, a);
  EXPECT_FALSE(r.flags & emu::kCarryFlag);
  EXPECT_EQ(layout(), (std::vector<std::string>{"1:16:1", "18:4078:0"})) << "the rest joins the free block";
  r = call(0x4A, 0x80, a);
  EXPECT_FALSE(r.flags & emu::kCarryFlag);
  EXPECT_EQ(layout(), (std::vector<std::string>{"1:128:1", "130:3966:0"}));
}

// Each refusal: CF set, AX the DOS error, BX the most there is where DOS says it.
TEST_F(Arena, RefusalsSetCarryAndTheErrorCode) {
  struct Row {
    const char* name;
    std::function<emu::Regs(ArenaPc&)> request;
    uint16_t ax;
    int bx;  // -1: not checked
  };
  const Row rows[] = {
      {"more than the largest block", [](ArenaPc& t) { return t.call(0x48, 0xFFFF); }, 8, 0xFFF},
      {"largest block after one allocation",
       [](ArenaPc& t) {
         t.allocate(0x100);
         // More than the whole arena holds, so BX must name what is left: FFFh less the 100h taken
         // and one control block, EFEh.
         return t.call(0x48, 0x1000);
       },
       8, 0xFFF - 0x101},
      {"free a segment inside a block",
       [](ArenaPc& t) { return t.call(0x49, 0, uint16_t(t.allocate(0x10) + 1)); }, 9, -1},
      {"free below the arena", [](ArenaPc& t) { return t.call(0x49, 0, 0x0800); }, 9, -1},
      {"resize a segment that is no block", [](ArenaPc& t) { return t.call(0x4A, 1, 0x1800); }, 9, -1},
      {"grow into a block in use",
       [](ArenaPc& t) {
         // The second block sits right behind the first, so BX answers the 10h paragraphs the
         // first already has.
         uint16_t a = t.allocate(0x10);
         t.allocate(0x10);
         return t.call(0x4A, 0x30, a);
       },
       8, 0x10},
      {"a destroyed control block",
       [](ArenaPc& t) {
         // A control block starts with M or Z. With X there the chain cannot be walked, even for
         // one paragraph.
         t.m.memory.write8(kFirst * 16, 'X');
         return t.call(0x48, 1);
       },
       7, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ArenaPc t;
    emu::Regs r = row.request(t);
    EXPECT_TRUE(r.flags & emu::kCarryFlag);
    EXPECT_EQ(r.ax(), row.ax);
    if (row.bx >= 0) {
      EXPECT_EQ(r.bx(), row.bx);
    }
  }
}

TEST_F(Arena, AFailedGrowLeavesTheBlockAsItWas) {
  uint16_t a = allocate(0x10);
  allocate(0x10);
  std::vector<std::string> before = layout();
  EXPECT_TRUE(call(0x4A, 0x20, a).flags & emu::kCarryFlag);
  EXPECT_EQ(layout(), before);
}

TEST(DosMemory, NoArenaAnswersDestroyedBlocks) {
  emu::Machine m;
  emu::Regs r = test_support::call(m, 0x21, test_support::regs(0x4800, 1));
  EXPECT_TRUE(r.flags & emu::kCarryFlag);
  EXPECT_EQ(r.ax(), 7);
  EXPECT_TRUE(m.dos.memory_blocks().empty());
}

TEST_F(Arena, FreeOwnedGivesBackEveryBlockOfOneOwner) {
  allocate(0x10);
  m.dos.current_psp = 0x0A00;
  allocate(0x10);
  m.dos.current_psp = 0x0900;
  allocate(0x10);
  m.dos.free_owned(0x0900);
  std::vector<emu::MemoryBlock> blocks = m.dos.memory_blocks();
  // The fourth is the free tail. It is still separate from the freed third block: merging waits
  // for a later request.
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[0].owner, 0);
  EXPECT_EQ(blocks[1].owner, 0x0A00);
  EXPECT_EQ(blocks[2].owner, 0);
}

}  // namespace

// Chains a program wrote over: every request that walks them answers
// "memory control blocks destroyed" (7) at once, and the report's list of
// blocks is empty, instead of a walk that never ends.
TEST(DosMemory, ChainsThatLoopOrLeaveTheArenaAreDestroyedBlocks) {
  struct Row {
    const char* name;
    std::function<void(ArenaPc&, uint16_t a, uint16_t b)> trash;
  };
  auto size_of = [](ArenaPc& pc, uint16_t block, uint16_t size) { pc.m.memory.write16((block - 1) * 16 + 3, size); };
  // The next control block is at block + size, in 16 bits. For a = 1001h a size of FFFFh gives
  // 1000h, its own control block. For b = 1012h the size is FFEEh, which gives 1000h again, the
  // control block of a.
  const Row rows[] = {
      {"a block that wraps to itself", [&](ArenaPc& pc, uint16_t a, uint16_t) { size_of(pc, a, 0xFFFF); }},
      {"a free block that leads back to the one before",
       [&](ArenaPc& pc, uint16_t a, uint16_t b) { size_of(pc, b, uint16_t(a - b - 1)); }},
      {"a last block that reaches past the arena",
       [&](ArenaPc& pc, uint16_t, uint16_t b) {
         pc.m.memory.write8((b - 1) * 16, 'Z');
         // 1012h + F000h = 10012h, far past the arena's end at 2000h and too large for 16 bits as
         // well.
         size_of(pc, b, 0xF000);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ArenaPc pc;
    uint16_t a = pc.allocate(0x10), b = pc.allocate(0x10);
    // Freed while the chain is still whole; once a row has trashed it, this request would be
    // refused too.
    EXPECT_FALSE(pc.call(0x49, 0, b).flags & emu::kCarryFlag);
    row.trash(pc, a, b);
    for (uint8_t ah : {0x48, 0x4A}) {
      emu::Regs r = pc.call(ah, 0x100, a);
      EXPECT_TRUE(r.flags & emu::kCarryFlag) << "AH=" << int(ah);
      EXPECT_EQ(r.ax(), 7) << "AH=" << int(ah);
    }
    EXPECT_TRUE(pc.m.dos.memory_blocks().empty());
    pc.m.dos.free_owned(0x0900);  // must end too
  }
}
