// The keyboard: keystrokes as the BIOS keeps them, in the ring buffer of
// the BIOS data area, fed from a script of keys waiting to be "typed".
//
// A keystroke is (scan code << 8 | character). The ring is where programs
// look: the words between head (40:1Ah) and tail (40:1Ch), both offsets
// from 40:0 within the bounds at 40:80h/40:82h (1Eh-3Eh: 16 words, one kept
// unused so that a full ring is told from an empty one, so 15 keys at most).
// A key is taken at the head, stored at the tail, and either pointer wraps
// from the end back to the start.
//
// The script (push_key, push_text, pcemu --keys) holds the keys not yet
// typed; they enter the ring in order as it has room: when pushed, and
// before and after every read or removal here. A program that reads the
// ring itself (taking the word at the head and advancing it) therefore
// sees the same keys, in the same order, as one that asks INT 16h, and the
// script refills the room it frees the next time anyone asks.
//
// Between the keys the script may hold actions (push_action: the mouse
// moving, a Shift key held down), things that happen at the user's pace.
// Keys behind an action wait for it. An action happens when a program asks
// INT 16h for a key (status or read) while the ring is empty, every key
// before the action taken: a status request then finds nothing, so a
// program that polls the keyboard and the mouse by turns sees the action
// before the keys behind it; a read waits for it, then for the next key.
//
// Behind the script there may be a live user (set_source, pcemu
// --interactive): when ring and script are empty, a status request lets the
// source look for new keys and a read lets it wait for one. The source
// pushes what came and says false once nothing more can come (the user
// quit); a program polling a keyboard with a user behind it is never dry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace emu {

class Memory;

class Keyboard {
 public:
  static constexpr size_t kRingKeys = 15;

  explicit Keyboard(Memory& memory) : memory_(memory) {}

  // Adds keys at the end of the script; each byte of `text` is a key with
  // scan code 0.
  void push_key(uint16_t key);
  void push_text(const std::string& text);
  // Adds an action at the end of the script.
  void push_action(std::function<void()> action);

  // The key at the head of the ring, or nothing when ring and script are empty.
  std::optional<uint16_t> peek();
  // The same, taken out of the ring.
  std::optional<uint16_t> take();
  // Stores a key at the tail, as INT 16h 05h does; false when the ring is
  // full (the key is then lost).
  bool store(uint16_t key);

  // A status request found no key and nothing is left to come: true once
  // that has happened kEmptyPollLimit times in a row (a program waiting for a
  // key that never comes, by polling). Any key pushed, stored or taken
  // starts the count again.
  static constexpr unsigned kEmptyPollLimit = 10000;
  bool polled_dry();

  // `wait` true: block until a key came. False: no more keys will come.
  using Source = std::function<bool(bool wait)>;
  void set_source(Source source) { source_ = std::move(source); }

  // Keys waiting in the ring and in the script (actions not counted).
  size_t waiting() const;
  bool empty() const { return waiting() == 0; }

 private:
  uint16_t word(uint32_t offset) const;
  void set_word(uint32_t offset, uint16_t value);
  uint16_t after(uint16_t pointer) const;   // the next slot, wrapping at the end
  size_t in_ring() const;
  bool put(uint16_t key);                   // at the tail; false when full
  void feed();                              // script -> ring while there is room
  void run_actions();                       // those at the script's front
  struct Entry {
    uint16_t key;
    std::function<void()> action;           // set: an action, not a key
  };
  Memory& memory_;
  std::deque<Entry> script_;
  size_t script_keys_ = 0;
  unsigned empty_polls_ = 0;
  Source source_;
};

}  // namespace emu
