#include "emu/pc/bios/keyboard.h"

#include "emu/pc/bios/data_area.h"
#include "emu/pc/memory.h"

namespace emu {

uint16_t Keyboard::word(uint32_t offset) const { return memory_.read16(kBiosData + offset); }
void Keyboard::set_word(uint32_t offset, uint16_t value) { memory_.write16(kBiosData + offset, value); }

uint16_t Keyboard::after(uint16_t pointer) const {
  uint16_t next = uint16_t(pointer + 2);
  return next >= word(bda::kKeyboardEnd) ? word(bda::kKeyboardStart) : next;
}

size_t Keyboard::in_ring() const {
  uint16_t head = word(bda::kKeyboardHead), tail = word(bda::kKeyboardTail);
  uint16_t size = uint16_t(word(bda::kKeyboardEnd) - word(bda::kKeyboardStart));
  return size_t(uint16_t(tail >= head ? tail - head : size - (head - tail))) / 2;
}

void Keyboard::feed() {
  while (!script_.empty() && put(script_.front())) script_.pop_front();
}

void Keyboard::push_key(uint16_t key) {
  script_.push_back(key);
  feed();
}

void Keyboard::push_text(const std::string& text) {
  for (unsigned char c : text) push_key(uint16_t(c));
}

std::optional<uint16_t> Keyboard::peek() {
  feed();
  uint16_t head = word(bda::kKeyboardHead);
  if (head == word(bda::kKeyboardTail)) return std::nullopt;
  return word(head);
}

std::optional<uint16_t> Keyboard::take() {
  std::optional<uint16_t> key = peek();
  if (key) {
    set_word(bda::kKeyboardHead, after(word(bda::kKeyboardHead)));
    feed();
  }
  return key;
}

bool Keyboard::store(uint16_t key) {
  feed();  // the script's keys were typed first
  return put(key);
}

bool Keyboard::put(uint16_t key) {
  uint16_t tail = word(bda::kKeyboardTail), next = after(tail);
  if (next == word(bda::kKeyboardHead)) return false;
  set_word(tail, key);
  set_word(bda::kKeyboardTail, next);
  return true;
}

size_t Keyboard::waiting() const { return in_ring() + script_.size(); }

}  // namespace emu
