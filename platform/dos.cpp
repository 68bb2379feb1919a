/*
 * Splits the program's command tail into arguments and finds out whether DOS serves long names.
 * param_count and param_str each read the tail afresh and run the same splitter, so their
 * numbering agrees. The long-name answer sits in one byte that the last three functions share.
 */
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
  // The length byte can say up to 255, but only 127 characters were copied; the cut keeps the
  // splitter inside chars.
  if (t.length > sizeof t.chars) t.length = sizeof t.chars;
  return t;
}

}  // namespace

int split_command_tail(const uint8_t* tail, unsigned length, int wanted, kumel32::ShortString* out) {
  int count = 0;
  kumel32::ShortString current;
  bool has_text = false;
  uint8_t quote = 0;
  // Ends an argument only if it has text, so a run of blanks counts nothing. Quotes do not end
  // one: a"b c"d e gives "ab cd" and "e".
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
  // The last argument may have no blank after it, so it is ended here.
  finish();
  return count;
}

int param_count() {
  Tail t = read_tail();
  // count is at least 1 when compared, so wanted 0 matches no argument and nothing is stored.
  return split_command_tail(t.chars, t.length, 0, nullptr);
}

kumel32::ShortString param_str(int index) {
  Tail t = read_tail();
  kumel32::ShortString arg;
  split_command_tail(t.chars, t.length, index, &arg);
  return arg;
}

namespace {

// 0: not asked yet; otherwise 1 + the answer. Constant-initialised, so it
// needs no start-up code.
uint8_t long_names_state = 0;

constexpr uint16_t kLongNameSupport = 0x4000;  // BX bit 14 of AX=71A0h
constexpr uint16_t kNoLongNames = 0x7100;      // AX from a DOS without 71xxh
constexpr unsigned kFileSystemNameSize = 32;   // buffer for "FAT" and the like

bool ask_long_names() {
  Regs r = regs_ax(0x1900);
  intr(0x21, r);
  uint8_t root[4] = {static_cast<uint8_t>('A' + (r.eax & 0xFF)), ':', '\\', 0};
  uint16_t seg = transfer_segment();
  conv_write(static_cast<uint32_t>(seg) * 16, root, sizeof root);
  r = regs_ax(0x71A0);
  r.ds = seg;
  r.edx = 0;
  r.es = seg;
  // The name buffer starts just behind the 4-byte root, so the answer does not overwrite the path.
  r.edi = sizeof root;
  r.ecx = kFileSystemNameSize;
  r.flags = kCarryFlag;
  intr(0x21, r);
  return (r.flags & kCarryFlag) == 0 && static_cast<uint16_t>(r.eax) != kNoLongNames &&
         (r.ebx & kLongNameSupport) != 0;
}

}  // namespace

bool long_names_offered() {
  if (long_names_state == 0) long_names_state = ask_long_names() ? 2 : 1;
  return long_names_state == 2;
}

void set_long_names_offered(bool offered) { long_names_state = offered ? 2 : 1; }

void forget_long_names() { long_names_state = 0; }

}  // namespace platform
