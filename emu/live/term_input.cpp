#include "emu/live/term_input.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "emu/pc/bios/key_names.h"
#include "emu/pc/text.h"

namespace emu::live {
namespace {

// The scan code of the key that types each printable ASCII character on
// a US keyboard, from 20h.
const uint8_t kPrintableScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // space to /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 0 to ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // @ to O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // P to _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // ` to o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // p to ~
};

struct Decoder {
  const std::string& in;
  size_t at = 0;
  std::vector<TermEvent> out;

  void key(std::optional<uint16_t> k) {
    if (k) out.push_back({TermEvent::Kind::kKey, *k});
  }
  void named(const std::string& name) { key(key_named(name)); }

  void control(uint8_t c) {
    if (c == 13 || c == 10) return named("enter");
    if (c == 8 || c == 0x7F) return named("backspace");
    if (c == 9) return named("tab");
    if (c == uint8_t(kQuitByte)) return out.push_back({TermEvent::Kind::kQuit});
    if (c >= 1 && c <= 26) return named(std::string("ctrl-") + char('a' + c - 1));
  }

  // A character of code page 437 typed as UTF-8: the byte whose glyph it is.
  void unicode() {
    size_t length = (uint8_t(in[at]) >= 0xF0) ? 4 : (uint8_t(in[at]) >= 0xE0) ? 3 : 2;
    std::string glyph = in.substr(at, length);
    at += length;
    for (int c = 0x80; c < 0x100; ++c)
      if (cp437_to_utf8(uint8_t(c)) == glyph) return key(uint16_t(c));
  }

  void plain() {
    uint8_t c = uint8_t(in[at]);
    if (c >= 0x20 && c < 0x7F) {
      ++at;
      return key(uint16_t(kPrintableScan[c - 0x20] << 8 | c));
    }
    if (c >= 0xC0) return unicode();
    ++at;
    control(c);
  }

  void run() {
    while (at < in.size()) {
      if (in[at] == 0x1B) escape();
      else plain();
    }
  }

  void escape();
  void csi();
  void tilde(int code, int modifier);
  void letter(char final, int modifier);
  void mouse();
};

// The key of "ESC [ code ~" (VT form).
void Decoder::tilde(int code, int modifier) {
  static const char* const kNames[] = {nullptr, "home", "ins",  "del",  "end",  "pgup", "pgdn", "home", "end",
                                       nullptr, nullptr, "f1",  "f2",   "f3",   "f4",   "f5",   nullptr, "f6",
                                       "f7",    "f8",    "f9",  "f10",  nullptr, "f11", "f12"};
  if (code < 1 || code > 24 || !kNames[code]) return;
  std::string name = kNames[code];
  bool function = name[0] == 'f';
  named(modifier == 3 && function ? "alt-" + name : name);
}

// The key of "ESC [ final" or "ESC O final", with xterm's modifier.
void Decoder::letter(char final, int modifier) {
  static const char kFinals[] = "ABCDHFPQRS";
  static const char* const kNames[] = {"up", "down", "right", "left", "home", "end", "f1", "f2", "f3", "f4"};
  static const uint16_t kCtrl[] = {0x8D00, 0x9100, 0x7400, 0x7300, 0x7700, 0x7500};  // PC's Ctrl- words
  const char* f = std::strchr(kFinals, final);
  if (!f || !final) return;
  size_t i = size_t(f - kFinals);
  if (modifier == 5 && i < 6) return key(kCtrl[i]);
  named(modifier == 3 && i >= 6 ? std::string("alt-") + kNames[i] : kNames[i]);
}

void Decoder::escape() {
  ++at;
  if (at >= in.size() || in[at] == 0x1B) return named("esc");
  char c = in[at];
  if (c == '[') return ++at, csi();
  if (c == 'O' && at + 1 < in.size()) {
    at += 2;
    return letter(in[at - 1], 1);
  }
  ++at;
  if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return named(std::string("alt-") + c);
  if (c >= 'A' && c <= 'Z') return named(std::string("alt-") + char(c - 'A' + 'a'));
  named("esc");
  --at;  // the byte after a lone Esc is a key of its own
}

// "ESC [" seen: parameters, then the final byte.
void Decoder::csi() {
  if (at < in.size() && in[at] == '<') return ++at, mouse();
  size_t start = at;
  while (at < in.size() && ((in[at] >= '0' && in[at] <= '9') || in[at] == ';')) ++at;
  if (at >= in.size()) return;
  std::string params = in.substr(start, at - start);
  char final = in[at++];
  int first = std::atoi(params.c_str());
  size_t semi = params.find(';');
  int modifier = semi == std::string::npos ? 1 : std::atoi(params.c_str() + semi + 1);
  if (final == '~') return tilde(first, modifier);
  letter(final, modifier);
}

// "ESC [ < b ; column ; row M|m": SGR mouse report.
void Decoder::mouse() {
  size_t end = in.find_first_of("Mm", at);
  if (end == std::string::npos) return void(at = in.size());
  int b = 0, column = 0, row = 0;
  bool parsed = std::sscanf(in.substr(at, end - at).c_str(), "%d;%d;%d", &b, &column, &row) == 3;
  bool released = in[end] == 'm';
  at = end + 1;
  if (!parsed || (b & 64)) return;  // the wheel: no such thing on this mouse
  static const int kPcButton[4] = {0, 2, 1, -1};  // xterm: left, middle, right, none
  int button = (b & 32) ? -1 : kPcButton[b & 3];
  TermEvent e{TermEvent::Kind::kMouse};
  e.column = column, e.row = row, e.button = button, e.pressed = !released;
  out.push_back(e);
}

}  // namespace

std::vector<TermEvent> decode_terminal(const std::string& bytes) {
  Decoder d{bytes, 0, {}};
  d.run();
  return d.out;
}

}  // namespace emu::live
