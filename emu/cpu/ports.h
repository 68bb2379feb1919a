// The I/O ports a DOS program polls, as the CPU runner answers IN and OUT.
//
// A PC's chips are not emulated; the few ports DOS programs wait on behave
// so that the wait ends, deterministically, by the instruction count (the
// clock of emu/pc/clock.h, one timer tick every 65,536 instructions):
//   3DAh (and 3BAh)  CGA/VGA status: bit 3 vertical retrace, for 1,400 of
//                    every 17,000 instructions (70 frames a second at the
//                    timer's rate); bit 0 display disabled, in retrace and
//                    for 8 of every 64 instructions
//   40h-42h, 43h     the timer: each counter counts down one a instruction
//                    from the reload value written (65,536 when 0 or none);
//                    43h latches and sets the byte order (low, high, both)
//   60h, 64h         keyboard controller: no key waiting, buffers empty
//   61h              port B: what was written, bit 4 toggling at each read
//                    (the refresh bit delay loops count), bit 5 timer 2
//   20h/21h, A0h/A1h interrupt controllers: EOI and masks accepted, the
//                    mask read back
// Every other port reads FFh (FFFFh, FFFFFFFFh: an empty bus), takes writes
// without effect, and is noted in the report once, at its first use.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>

namespace emu {
class Machine;
}

namespace emu::cpu {

class Ports {
 public:
  // `now` is the instruction count the chips go by.
  uint32_t in(Machine& m, uint16_t port, int size, uint64_t now);
  void out(Machine& m, uint16_t port, int size, uint32_t value, uint64_t now);

 private:
  struct Counter {
    uint32_t reload = 0x10000;
    uint64_t loaded_at = 0;
    uint16_t latched = 0;
    bool latch_valid = false;
    uint8_t access = 3;        // 1 low byte, 2 high byte, 3 low then high
    bool high_next = false;    // access 3: the next byte is the high one
    bool write_high_next = false;
  };
  uint16_t count(const Counter& c, uint64_t now) const;
  uint8_t read_counter(Counter& c, uint64_t now);
  void write_counter(Counter& c, uint8_t value, uint64_t now);
  void control(uint8_t value, uint64_t now);
  void note_once(Machine& m, const char* direction, uint16_t port);

  std::array<Counter, 3> counters_{};
  uint8_t port_b_ = 0;
  bool refresh_ = false;
  std::array<uint8_t, 2> pic_masks_{};
  std::set<uint32_t> noted_;
};

}  // namespace emu::cpu
