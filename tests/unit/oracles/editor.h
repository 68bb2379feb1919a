// A model of the line editor for the tests, written from the rules as a
// function of a list of keys (no screen, no mouse): the text, the cursor's
// column, the mode and how the editing ended. It keeps the one thing of the
// screen the rules depend on, whether the cursor has been placed yet
// (overwrite tests the console's column, which stands behind the set-up text
// until then). For texts that fit before column 80.
#pragma once

#include <string>
#include <vector>

namespace oracle {

struct EditorKey {
  unsigned short key;  // (scan << 8) | character
  bool alt;            // Alt held while it is handled
};

struct EditorOutcome {
  std::string text;
  int lastu = -1, lastd = -1, column = 0;
  bool ins = false;
};

inline EditorOutcome edit_line(std::string text, int xstart, int xtot, int status, bool avanzate, bool ins,
                               int posto, const std::vector<EditorKey>& keys) {
  if (xstart == 0 || xstart > 79) xstart = 1;
  if (xtot == 0 || xtot > 79) xtot = 79;
  if (status > 2) status = 0;
  const int unplaced_column = xstart + int(text.size());
  if (int(text.size()) < posto) posto = int(text.size()) + 1;
  if (posto == 0) posto = 1;
  int x = xstart - 1 + posto;
  bool placed = false;
  EditorOutcome o;
  auto end = [&] { return xstart + int(text.size()); };
  auto cursor = [&] { return placed ? x : unplaced_column; };
  for (const EditorKey& k : keys) {
    int ch = k.key & 0xFF, scan = k.key >> 8;
    if (ch == 0 || (ch == 0xE0 && scan != 0)) {
      if (k.alt && avanzate) {
        o.lastu = scan;
        o.lastd = 255;
        break;
      }
      if (scan == 71) x = xstart;
      if (scan == 75 && x > xstart) --x;
      if (scan == 77 && x < end()) ++x;
      if (scan == 79) x = end();
      if (scan == 71 || scan == 75 || scan == 77 || scan == 79) placed = true;
      if (scan == 82) ins = !ins;
      if (scan == 83 && x != end()) {
        text.erase(size_t(x - xstart), 1);
        placed = true;
      }
      continue;
    }
    o.lastu = ch;
    o.lastd = 0;
    if (status == 1 && ch >= 'a' && ch <= 'z') ch -= 32;
    if (status == 2 && ch >= 'A' && ch <= 'Z') ch += 32;
    bool ends = ch == 13 || (ch == 9 && avanzate) || (ch == 27 && text.empty());
    if (ch == 8) {
      if (x <= xstart) continue;
      --x;
      text.erase(size_t(x - xstart), 1);
    } else if (ch == 27) {
      text.clear();
      x = xstart;
    } else if (ch >= 32 && ins && xtot > cursor()) {
      if (x - xstart < int(text.size()))
        text[size_t(x - xstart)] = char(ch);
      else
        text += char(ch);
      ++x;
    } else if (ch >= 32 && !ins && xtot > int(text.size()) + xstart) {
      text.insert(size_t(x - xstart), 1, char(ch));
      ++x;
    }
    placed = true;  // the redraw
    if (ends) break;
  }
  o.text = text;
  o.column = x;
  o.ins = ins;
  return o;
}

}  // namespace oracle
