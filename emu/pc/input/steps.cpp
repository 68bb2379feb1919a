/*
 * Turns a line of script into entries on the machine's keyboard queue. The first word, compared in
 * lower case, picks the handler: text becomes keys, while shift and mouse steps become closures
 * that touch the machine only when they are run. They hold the machine by reference, so it must
 * still exist then. A step is checked in full before anything is pushed.
 */
#include "emu/pc/input/steps.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "emu/pc/bios/data_area.h"
#include "emu/pc/bios/key_names.h"
#include "emu/pc/machine.h"

namespace emu {
namespace {

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(lower(w));
  return out;
}

// The bit of a shift key in the flags byte at 40:17h, 0 for no such key.
uint8_t shift_bit(const std::string& name) {
  if (name == "shift" || name == "lshift") return 0x02;
  if (name == "rshift") return 0x01;
  if (name == "ctrl") return 0x04;
  if (name == "alt") return 0x08;
  return 0;
}

int button_number(const std::string& name) {
  if (name == "left") return 0;
  if (name == "right") return 1;
  if (name == "middle") return 2;
  return -1;
}

// strtol stops at the first character that is no digit, so "12a" leaves *end on 'a' and fails; an
// overflow saturates outside the range and fails as well. *out is written only on success.
bool number(const std::string& text, int* out) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || v < -32768 || v > 32767) return false;
  *out = int(v);
  return true;
}

bool shift_step(Machine& m, const std::vector<std::string>& w, std::string* error) {
  uint8_t bit = w.size() == 2 ? shift_bit(w[1]) : 0;
  if (bit == 0) {
    *error = "expected: " + w[0] + " shift|lshift|rshift|ctrl|alt";
    return false;
  }
  bool down = w[0] == "hold";
  m.keyboard.push_action([&m, bit, down] {
    uint32_t at = kBiosData + bda::kShiftFlags;
    // Read when the action runs, so keys held by earlier steps stay: 02h held plus Ctrl gives 06h,
    // and releasing Shift then leaves 04h.
    uint8_t flags = m.memory.read8(at);
    m.memory.write8(at, uint8_t(down ? flags | bit : flags & ~bit));
  });
  return true;
}

bool mouse_step(Machine& m, const std::vector<std::string>& w, std::string* error) {
  int x = 0, y = 0;
  if (w.size() == 4 && w[1] == "move" && number(w[2], &x) && number(w[3], &y)) {
    m.keyboard.push_action([&m, x, y] { m.mouse.move(x, y); });
    return true;
  }
  int b = w.size() == 3 ? button_number(w[2]) : -1;
  // b is -1 unless there are three words, so w[1] is not reached for a lone "mouse".
  if (b < 0 || (w[1] != "press" && w[1] != "release" && w[1] != "click")) {
    *error = "expected: mouse move X Y, or mouse press|release|click left|right|middle";
    return false;
  }
  bool press = w[1] != "release", release = w[1] != "press";
  m.keyboard.push_action([&m, b, press, release] {
    if (press) m.mouse.press(b);
    if (release) m.mouse.release(b);
  });
  return true;
}

}  // namespace

bool parse_key_text(const std::string& text, std::vector<uint16_t>* keys, std::string* error) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '{') {
      // The cast prevents sign extension where char is signed, which would put FFh in the scan
      // code for bytes from 80h up.
      keys->push_back(uint8_t(text[i]));
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '{') {
      keys->push_back('{');
      ++i;
      continue;
    }
    size_t close = text.find('}', i);
    std::optional<uint16_t> key;
    if (close != std::string::npos) key = key_named(text.substr(i + 1, close - i - 1));
    if (!key) {
      *error = "unknown key " + text.substr(i, close == std::string::npos ? std::string::npos : close - i + 1);
      return false;
    }
    keys->push_back(*key);
    i = close;
  }
  return true;
}

bool add_input_step(Machine& m, const std::string& step, std::string* error) {
  std::vector<std::string> w = words(step);
  if (!w.empty() && w[0] == "keys") {
    // Cut from the raw step, as words() has lost case and spacing. One blank is dropped, so a
    // second one after "keys" is typed as a space.
    size_t at = step.find_first_not_of(" \t");
    std::string text = step.substr(at + 4);
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    // Collected apart first, since parse_key_text may have stored keys before it meets a bad name.
    std::vector<uint16_t> keys;
    if (!parse_key_text(text, &keys, error)) return false;
    for (uint16_t k : keys) m.keyboard.push_key(k);
    return true;
  }
  if (!w.empty() && (w[0] == "hold" || w[0] == "release")) return shift_step(m, w, error);
  if (!w.empty() && w[0] == "mouse") return mouse_step(m, w, error);
  *error = "unknown input step \"" + step + "\" (keys, hold, release, mouse)";
  return false;
}

}  // namespace emu
