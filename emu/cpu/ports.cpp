/*
 * Answers port reads and writes for a handful of PC devices. Nothing here ticks by itself: the
 * caller passes the time as `now`, and the video status and timer counts are worked out from it on
 * each access. in() and out() pick the device by port number; a control word sets which byte the
 * next counter access takes. Ports without a case go to note_once().
 */
#include "emu/cpu/ports.h"

#include "emu/pc/machine.h"
#include "emu/pc/text.h"

namespace emu::cpu {
namespace {

constexpr uint64_t kFrame = 17000, kRetrace = 1400;

// Retrace fills the first 1400 units of each 17000: at 18000 the remainder is 1000, so both bits
// are set and the result is 09h.
uint8_t video_status(uint64_t now) {
  bool retrace = now % kFrame < kRetrace;
  bool disabled = retrace || now % 64 < 8;
  return uint8_t((retrace ? 0x08 : 0) | (disabled ? 0x01 : 0));
}

}  // namespace

// Runs from reload down to 1, then starts over. A reload of 10000h reads as 0 at the moment of
// loading, since the result keeps 16 bits.
uint16_t Ports::count(const Counter& c, uint64_t now) const {
  return uint16_t(c.reload - (now - c.loaded_at) % c.reload);
}

uint8_t Ports::read_counter(Counter& c, uint64_t now) {
  uint16_t value = c.latch_valid ? c.latched : count(c, now);
  bool high = c.access == 2 || (c.access == 3 && c.high_next);
  if (c.access == 3) c.high_next = !c.high_next;
  if (high || c.access != 3) c.latch_valid = false;  // a latch lasts until it is read whole
  return uint8_t(high ? value >> 8 : value);
}

void Ports::write_counter(Counter& c, uint8_t value, uint64_t now) {
  bool high = c.access == 2 || (c.access == 3 && c.write_high_next);
  if (c.access == 3) c.write_high_next = !c.write_high_next;
  uint32_t reload = c.reload == 0x10000 ? 0 : c.reload;
  reload = high ? (reload & 0xFF) | (uint32_t(value) << 8) : (reload & 0xFF00) | value;
  if (c.access == 3 && !high) return;  // the count starts with its high byte
  // Zero is kept as 10000h, the longest count, which also keeps count() from dividing by zero.
  c.reload = reload ? reload : 0x10000;
  c.loaded_at = now;
}

void Ports::control(uint8_t value, uint64_t now) {
  int channel = value >> 6;
  if (channel == 3) return;  // read-back (8254 only): not offered
  Counter& c = counters_[size_t(channel)];
  uint8_t access = (value >> 4) & 3;
  if (access == 0) {  // latch the count
    c.latched = count(c, now);
    c.latch_valid = true;
    // A latched count read in two halves must begin with its low byte.
    c.high_next = false;
    return;
  }
  c.access = access;
  c.high_next = c.write_high_next = false;
  c.latch_valid = false;
}

void Ports::note_once(Machine& m, const char* direction, uint16_t port) {
  // The direction's first letter sits above the 16-bit port, so IN and OUT on one port are noted
  // separately.
  uint32_t key = (uint32_t(direction[0]) << 16) | port;
  if (!noted_.insert(key).second) return;
  m.note(std::string("port ") + direction + " " + hex(port, 4) + "h: no device there");
}

uint32_t Ports::in(Machine& m, uint16_t port, int size, uint64_t now) {
  switch (port) {
    case 0x3DA:
    case 0x3BA: return video_status(now);
    case 0x40:
    case 0x41:
    case 0x42: return read_counter(counters_[port - 0x40u], now);
    case 0x60: return 0;
    case 0x64: return 0x14;  // self-test passed, keyboard enabled, both buffers empty
    case 0x61:
      // Bit 4 flips on every read, so a loop waiting for it to change ends whatever the clock
      // does.
      refresh_ = !refresh_;
      return uint8_t((port_b_ & 0x0F) | (refresh_ ? 0x10 : 0) |
                     (count(counters_[2], now) > counters_[2].reload / 2 ? 0x20 : 0));
    case 0x21: return pic_masks_[0];
    case 0xA1: return pic_masks_[1];
    case 0x20:
    case 0xA0: return 0;  // no interrupt in service
    default:
      note_once(m, "IN from", port);
      // An absent device reads as all ones in the width asked for.
      return size == 1 ? 0xFFu : size == 2 ? 0xFFFFu : 0xFFFFFFFFu;
  }
}

void Ports::out(Machine& m, uint16_t port, int, uint32_t value, uint64_t now) {
  uint8_t byte = uint8_t(value);
  switch (port) {
    case 0x40:
    case 0x41:
    case 0x42: write_counter(counters_[port - 0x40u], byte, now); return;
    case 0x43: control(byte, now); return;
    case 0x61: port_b_ = byte; return;
    case 0x21: pic_masks_[0] = byte; return;
    case 0xA1: pic_masks_[1] = byte; return;
    case 0x20:
    case 0xA0:
    case 0x3D4:
    case 0x3D5:
    case 0x3B4:
    case 0x3B5: return;  // EOIs; the CRT controller's cursor registers
    default: note_once(m, "OUT to", port);
  }
}

}  // namespace emu::cpu
