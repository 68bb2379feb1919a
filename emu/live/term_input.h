// What a terminal sends, turned into what a PC keyboard and mouse would
// give: key words for INT 16h ((scan code << 8) | character, US layout, as
// bios/key_names.h names them) and mouse reports of xterm's SGR form.
//
// Keys: printable ASCII with its key's scan code, other characters of code
// page 437 (typed as UTF-8) with scan code 0 as Alt and the keypad give
// them; Enter, Backspace (DEL or ^H), Tab, Esc; Ctrl-A..Ctrl-Z; the cursor
// block, Ins, Del, Home, End, PgUp, PgDn; F1-F12 in the VT and SS3 forms;
// ESC before a letter or digit as Alt and that key; Alt-F1..F10 and
// Ctrl-Left/Right/Home/End in their xterm modifier forms (";3", ";5").
// A sequence that stands for no PC key is dropped. kQuitByte (Ctrl-]) is
// the quit key: not a key DOS programs use, so it never reaches the PC.
//
// Sequences are expected whole in one read (terminals write them so); an
// ESC that ends a read is the Esc key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emu::live {

constexpr char kQuitByte = 0x1D;
constexpr const char* kQuitKeyName = "Ctrl-]";

struct TermEvent {
  enum class Kind { kKey, kMouse, kQuit } kind = Kind::kKey;
  uint16_t key = 0;
  // kMouse: the cell from 1, the PC's button (0 left, 1 right, 2 middle;
  // -1 motion alone), and whether it went down or up.
  int column = 0, row = 0, button = -1;
  bool pressed = false;
};

// The events in `bytes`, in order.
std::vector<TermEvent> decode_terminal(const std::string& bytes);

}  // namespace emu::live
