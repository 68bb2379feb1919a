#include "platform/dos.h"

#include "platform/interrupt.h"

namespace platform {
namespace {

bool is_blank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f'; }

constexpr uint32_t kTailOffset = 0x80;  // length byte, then up to 127 characters

struct Tail {
  uint8_t length;
  uint8_t chars[127];
};

Tail read_tail() {
  Tail t;
  conv_read(static_cast<uint32_t>(psp_segment()) * 16 + kTailOffset, &t, sizeof t);
  if (t.length > sizeof t.chars) t.length = sizeof t.chars;
  return t;
}

}  // namespace

int split_command_tail(const uint8_t* tail, unsigned length, int wanted, kumel32::ShortString* out) {
  int count = 0;
  kumel32::ShortString current;
  bool has_text = false;
  uint8_t quote = 0;
  auto finish = [&] {
    if (!has_text) return;
    if (++count == wanted && out != nullptr) *out = current;
    current.set_length(0);
    has_text = false;
  };
  for (unsigned i = 0; i < length; ++i) {
    uint8_t c = tail[i];
    if (c == '\r') break;
    if (quote != 0) {
      if (c == quote)
        quote = 0;
      else {
        current.push_back(c);
        has_text = true;
      }
    } else if (is_blank(c)) {
      finish();
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else {
      current.push_back(c);
      has_text = true;
    }
  }
  finish();
  return count;
}

int param_count() {
  Tail t = read_tail();
  return split_command_tail(t.chars, t.length, 0, nullptr);
}

kumel32::ShortString param_str(int index) {
  Tail t = read_tail();
  kumel32::ShortString arg;
  split_command_tail(t.chars, t.length, index, &arg);
  return arg;
}

}  // namespace platform
