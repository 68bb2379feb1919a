/*
 * Moves scripted keys, and those a live source pushes, into the BIOS ring and hands them out
 * again. feed() passes keys to put() until the ring is full or an action is in front; peek() and
 * take() feed first, then read at the head. Head, tail and bounds are fetched from memory at each
 * use, so a change made there counts at once.
 */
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
  // Once the tail has wrapped, the gap is taken off the size: head 3Ch, tail 20h and size 20h give
  // 20h - 1Ch = 4 bytes, 2 keys.
  return size_t(uint16_t(tail >= head ? tail - head : size - (head - tail))) / 2;
}

void Keyboard::feed() {
  // put() comes last in the test, so a key leaves the script only once the ring holds it.
  while (!script_.empty() && !script_.front().action && put(script_.front().key)) {
    script_.pop_front();
    --script_keys_;
  }
}

void Keyboard::run_actions() {
  while (!script_.empty() && script_.front().action) {
    // The entry is taken off before its action runs, so an action that pushes keys finds itself
    // already gone.
    std::function<void()> action = std::move(script_.front().action);
    script_.pop_front();
    action();
  }
}

void Keyboard::push_key(uint16_t key) {
  empty_polls_ = 0;
  script_.push_back({key, nullptr});
  ++script_keys_;
  feed();
}

void Keyboard::push_action(std::function<void()> action) { script_.push_back({0, std::move(action)}); }

void Keyboard::push_text(const std::string& text) {
  for (unsigned char c : text) push_key(uint16_t(c));
}

std::optional<uint16_t> Keyboard::peek() {
  feed();
  if (source_ && script_.empty() && in_ring() == 0) {
    source_(false);
    feed();
  }
  uint16_t head = word(bda::kKeyboardHead);
  if (head == word(bda::kKeyboardTail)) {
    run_actions();  // the keys behind them come at the next request
    return std::nullopt;
  }
  return word(head);
}

std::optional<uint16_t> Keyboard::take() {
  std::optional<uint16_t> key = peek();
  while (!key && !script_.empty()) key = peek();  // a read waits through the actions
  while (!key && source_ && source_(true)) key = peek();
  if (key) {
    empty_polls_ = 0;
    // peek() leaves the key in place; moving the head past it removes it and frees a slot.
    set_word(bda::kKeyboardHead, after(word(bda::kKeyboardHead)));
    feed();
  }
  return key;
}

bool Keyboard::store(uint16_t key) {
  empty_polls_ = 0;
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

bool Keyboard::polled_dry() {
  if (source_ || !script_.empty() || in_ring() > 0) {
    empty_polls_ = 0;
    return false;
  }
  return ++empty_polls_ >= kEmptyPollLimit;
}

size_t Keyboard::waiting() const { return in_ring() + script_keys_; }

}  // namespace emu
