/*
 * Turns a key's name, in upper or lower case, into the word INT 16h reports for it: scan code in
 * the high byte, character in the low. key_named lowers the name and tries the alt- and ctrl-
 * prefixes, then a raw hex word, then the plain names. An unknown name gives an empty result,
 * never a word of 0.
 */
#include "emu/pc/bios/key_names.h"

#include <cctype>
#include <cstdlib>

namespace emu {
namespace {

struct NamedKey {
  const char* name;
  uint16_t key;
};

// Scan code, then character.
constexpr uint16_t key(uint8_t scan, uint8_t ch = 0) { return uint16_t(scan << 8 | ch); }

const NamedKey kNamed[] = {
    {"enter", key(0x1C, 13)}, {"esc", key(0x01, 27)},  {"tab", key(0x0F, 9)},   {"backspace", key(0x0E, 8)},
    {"space", key(0x39, 32)}, {"ins", key(0x52)},      {"del", key(0x53)},      {"home", key(0x47)},
    {"end", key(0x4F)},       {"pgup", key(0x49)},     {"pgdn", key(0x51)},     {"up", key(0x48)},
    {"down", key(0x50)},      {"left", key(0x4B)},     {"right", key(0x4D)},    {"f11", key(0x85)},
    {"f12", key(0x86)},
};

// The letters' scan codes, A to Z, and the digit row's, 1 to 9 then 0.
const uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// F1-F10 from `first` (3Bh plain, 68h with Alt); 0 when `n` is no such key.
std::optional<uint16_t> function_key(const std::string& n, uint8_t first) {
  if (n.size() < 2 || n.size() > 3 || n[0] != 'f' || !std::isdigit(static_cast<unsigned char>(n[1]))) return {};
  if (n.size() == 3 && !std::isdigit(static_cast<unsigned char>(n[2]))) return {};
  int number = std::atoi(n.c_str() + 1);
  // F11 and F12 stop here, since their codes do not follow on from F10's; plain() finds them in
  // kNamed first. F10 is 3Bh + 9 = 44h, or 71h with Alt.
  if (number < 1 || number > 10) return {};
  return key(uint8_t(first + number - 1));
}

std::optional<uint16_t> with_alt(const std::string& n) {
  if (n.size() == 1 && n[0] >= 'a' && n[0] <= 'z') return key(kLetterScan[n[0] - 'a']);
  // 1 to 9 give 78h to 80h, and 0 comes after them at 81h, as on the key row.
  if (n.size() == 1 && n[0] >= '0' && n[0] <= '9') return key(uint8_t(n[0] == '0' ? 0x81 : 0x78 + n[0] - '1'));
  return function_key(n, 0x68);
}

std::optional<uint16_t> plain(const std::string& n) {
  for (const NamedKey& k : kNamed)
    if (n == k.name) return k.key;
  if (n.rfind("grey", 0) == 0) {
    std::optional<uint16_t> base = plain(n.substr(4));
    // Only keys of the cursor block, 47h to 53h with character 0, have a grey twin: greyhome is
    // 4700h | E0h = 47E0h, while greyenter gives nothing.
    if (base && (*base & 0xFF) == 0 && (*base >> 8) >= 0x47 && (*base >> 8) <= 0x53) return uint16_t(*base | 0xE0);
    return {};
  }
  return function_key(n, 0x3B);
}

std::optional<uint16_t> raw_word(const std::string& n) {
  // Exactly four hex digits: 0x1c0d is the same word as enter.
  if (n.size() != 6 || n[0] != '0' || n[1] != 'x') return {};
  for (size_t i = 2; i < 6; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(n[i]))) return {};
  return uint16_t(std::strtoul(n.c_str() + 2, nullptr, 16));
}

}  // namespace

std::optional<uint16_t> key_named(const std::string& name) {
  std::string n = lower(name);
  if (n.rfind("alt-", 0) == 0) return with_alt(n.substr(4));
  if (n.rfind("ctrl-", 0) == 0) {
    // Five characters of prefix and one letter. ctrl-a gives scan code 1Eh and character 1, so
    // 1E01h; other Ctrl names are unknown here.
    if (n.size() == 6 && n[5] >= 'a' && n[5] <= 'z') return key(kLetterScan[n[5] - 'a'], uint8_t(n[5] - 'a' + 1));
    return {};
  }
  if (std::optional<uint16_t> k = raw_word(n)) return k;
  return plain(n);
}

}  // namespace emu
