// The PC's memory and its map: 1 MB + 64 KB of bytes that the services and
// the CPU share (the CPU runner maps these very bytes into the emulator).
//
// Reads beyond the end give FFh, as an empty bus does, and writes beyond it
// are dropped, so no address a program hands a service can reach outside
// the machine. Multi-byte values are little-endian and may straddle any
// boundary.
//
// Every write made here (by a service, the loader, the DPMI host) is also
// remembered as a span of addresses until clear_written(), so that a CPU
// that translates guest code (emu/cpu) can drop what it translated from
// those bytes: code that a service writes is the code that runs next. The
// CPU's own writes do not go through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace emu {

// Memory map of the machine.
constexpr uint32_t kMemorySize = 0x110000;      // 1 MB + 64 KB
constexpr uint32_t kBiosData = 0x400;           // BIOS data area (bios/data_area.h)
constexpr uint32_t kTextVideo = 0xB8000;        // mode 3 text page 0
constexpr uint16_t kRomSegment = 0xF000;        // our ROM: interrupt stubs
constexpr uint16_t kRomStubOffset = 0x1000;     // stub of vector v at F000:1000+4v
constexpr uint16_t kRomIretOffset = 0x0FF0;     // a lone IRET (empty vectors)
constexpr uint8_t kServiceVector = 0xFE;        // ROM stubs are INT FEh, v, IRET

// Conventional memory as DOS lays it out for programs run by the CPU runner.
// Below the arena: the vectors, the BIOS data, the prompt's stack and prefix,
// and the prefix and transfer buffer of host builds (platform/host), which
// therefore never collide with a memory control block.
constexpr uint16_t kArenaStart = 0x1000;        // first memory control block
constexpr uint16_t kArenaEnd = 0xA000;          // 640 KB
constexpr uint16_t kShellPsp = 0x0F00;          // the prompt's own prefix
constexpr uint16_t kPromptStackSegment = 0x0060;
constexpr uint16_t kPromptStackTop = 0x0800;    // 0060:0800, 1.5 KB

inline uint32_t linear(uint16_t segment, uint16_t offset) { return (uint32_t(segment) << 4) + offset; }

class Memory {
 public:
  Memory() : bytes_(kMemorySize, 0) {}
  Memory(const Memory&) = delete;               // the parts and the CPU hold on to it
  Memory& operator=(const Memory&) = delete;

  uint8_t read8(uint32_t a) const { return a < kMemorySize ? bytes_[a] : 0xFF; }
  uint16_t read16(uint32_t a) const { return uint16_t(read8(a) | (read8(a + 1) << 8)); }
  uint32_t read32(uint32_t a) const { return read16(a) | (uint32_t(read16(a + 2)) << 16); }
  void write8(uint32_t a, uint8_t v) {
    if (a >= kMemorySize) return;
    bytes_[a] = v;
    mark_written(a);
  }
  void write16(uint32_t a, uint16_t v) {
    write8(a, uint8_t(v));
    write8(a + 1, uint8_t(v >> 8));
  }
  void write32(uint32_t a, uint32_t v) {
    write16(a, uint16_t(v));
    write16(a + 2, uint16_t(v >> 16));
  }
  void read(uint32_t a, void* dst, size_t n) const;
  void write(uint32_t a, const void* src, size_t n);
  void fill(uint32_t a, uint8_t value, size_t n);
  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }

  // The bytes written since the last clear_written(): [begin, end) spans,
  // neighbours merged; past kMaxSpans they merge into one that covers all.
  struct Span {
    uint32_t begin, end;
  };
  static constexpr size_t kMaxSpans = 32;
  const std::vector<Span>& written() const { return written_; }
  void clear_written() { written_.clear(); }

 private:
  void mark_written(uint32_t a) {
    if (!written_.empty() && a + 1 >= written_.back().begin && a <= written_.back().end) {
      Span& last = written_.back();
      if (a < last.begin) last.begin = a;
      if (a + 1 > last.end) last.end = a + 1;
      return;
    }
    add_span(a);
  }
  void add_span(uint32_t a);
  std::vector<uint8_t> bytes_;
  std::vector<Span> written_;
};

}  // namespace emu
