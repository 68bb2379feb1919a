#include "kumel32/editor.h"

#include "kumel32/input.h"
#include "kumel32/strings.h"
#include "platform/console.h"
#include "platform/mouse.h"

namespace kumel32 {
namespace {

constexpr int kUnplaced = -1;  // OLD_X: the mouse branch must place the cursor

// Puts the typed character C at the cursor. Overwrite: while the console's
// cursor stands left of XTOT, C replaces the character under the cursor, or
// is appended just past the end (the text is lengthened by a 0 byte that is
// taken away again when C did not land on it). Insert: while the text is
// shorter than XTOT - XSTART. Otherwise C is dropped.
void TASTO(int& X, ShortString& STRINGA, CHAR C, BYTE XTOT, BYTE XSTART, BOOLEAN INS) {
  int place = X - XSTART + 1;
  if (INS) {
    if (!(XTOT > platform::cursor_column())) return;
    unsigned length = STRINGA.length();
    // An append lengthens the text: only while it is shorter than the field,
    // as in insert mode. The cursor's column says as much whenever the text
    // fits on its row; this keeps it so for a text the console wrapped.
    if (place > static_cast<int>(length) && !(XTOT > length + XSTART)) return;
    if (place > static_cast<int>(length)) {
      STRINGA.set_length(length + 1);
      STRINGA.at(static_cast<int>(length) + 1) = 0;
    }
    STRINGA.at(place) = C;
    ++X;
    if (STRINGA.length() > length && STRINGA[STRINGA.length()] == 0) STRINGA.set_length(length);
  } else if (XTOT > STRINGA.length() + XSTART) {
    insert_at(ShortString(&C, 1), STRINGA, place);
    ++X;
  }
}

// The editor's locals and the steps of its loop.
struct Editor {
  ShortString STRINGA;
  BYTE XSTART, XTOT, STATUS;
  BOOLEAN ZEFO, AVANZATE;
  BOOLEAN& INS;
  BYTE& LASTD;
  BYTE& LASTU;
  int X = 0, Y = 0, OLD_X = kUnplaced;
  CHAR C = 1;
  bool done = false;

  int end_column() const { return XSTART + STRINGA.length(); }
  void place_cursor() const { platform::move_cursor(X, Y); }
  void shape() const {
    if (INS)
      platform::big_cursor();
    else
      platform::normal_cursor();
  }

  void redraw() const {
    platform::move_cursor(XSTART, Y);
    platform::write_text(STRINGA);
    if (platform::cursor_column() < 80) platform::write_text(" ");
    place_cursor();
    platform::SHOWMOUSE();
  }

  void set_up(BYTE& POSTO);
  void extended_key();
  void ordinary_key();
  void clear();
  void mouse_branch();
};

void Editor::set_up(BYTE& POSTO) {
  if (XSTART == 0 || XSTART > 79) XSTART = 1;
  if (XTOT > 79 || XTOT == 0) XTOT = 79;
  if (STATUS > 2) STATUS = 0;
  platform::move_cursor(XSTART, platform::cursor_row());
  platform::write_text(STRINGA);
  Y = platform::cursor_row();
  if (STRINGA.length() < POSTO) POSTO = static_cast<BYTE>(STRINGA.length() + 1);
  if (POSTO == 0) POSTO = 1;
  X = XSTART - 1 + POSTO;
  shape();
}

void Editor::extended_key() {
  CHAR scan = platform::read_key();
  if (ALT() && AVANZATE) {
    LASTU = scan;
    LASTD = 255;
    done = true;
    return;
  }
  switch (scan) {
    case 71: X = XSTART; place_cursor(); break;                          // Home
    case 75: if (X > XSTART) --X; place_cursor(); break;                 // Left
    case 77: if (X < end_column()) ++X; place_cursor(); break;           // Right
    case 79: X = end_column(); place_cursor(); break;                    // End
    case 82: INS = !INS; shape(); break;                                 // Ins
    case 83:                                                             // Del
      if (X == end_column()) break;
      delete_range(STRINGA, X - XSTART + 1, 1);
      OLD_X = kUnplaced;
      redraw();
      break;
    default: break;
  }
}

// Esc on a text: blanks over it, an empty text, the cursor at the start.
void Editor::clear() {
  platform::move_cursor(XSTART, Y);
  for (unsigned i = 0; i < STRINGA.length(); ++i) platform::write_text(" ");
  STRINGA.set_length(0);
  X = XSTART;
}

void Editor::ordinary_key() {
  LASTU = C;
  LASTD = 0;
  if (STATUS == 1) C = upcase(C);
  if (STATUS == 2) C = LOWCASE(C);
  switch (C) {
    case 8:
      if (X <= XSTART) return;  // at the field's start: not even a redraw
      --X;
      delete_range(STRINGA, X - XSTART + 1, 1);
      break;
    case 9: done = AVANZATE; break;
    case 13: done = true; break;
    case 27:
      if (STRINGA.empty())
        done = true;
      else
        clear();
      break;
    default:
      if (C >= 32) TASTO(X, STRINGA, C, XTOT, XSTART, INS);
      break;
  }
  redraw();
}

void Editor::mouse_branch() {
  BYTE MOX, MOY, MTASTO;
  RILASCIO(MOX, MOY, MTASTO);
  if (MTASTO == 1) {
    if (MOY == Y) {
      if (XSTART <= MOX && MOX <= end_column() - 1)
        X = MOX;
      else if (end_column() <= MOX && MOX <= XTOT)
        X = end_column();
    }
    if (AVANZATE && (MOY != Y || MOX < X || MOX > XTOT)) {
      LASTU = MOX;
      LASTD = MOY;
      done = true;
      return;
    }
  }
  if (X != OLD_X) {
    OLD_X = X;
    place_cursor();
    platform::SHOWMOUSE();
  }
}

}  // namespace

ShortString READSTRING(ShortString STRINGA, BYTE XSTART, BYTE XTOT, BYTE STATUS, BOOLEAN ZEFO, BOOLEAN AVANZATE,
                       BOOLEAN& INS, BYTE& LASTD, BYTE& LASTU, BYTE& POSTO) {
  Editor e{STRINGA, XSTART, XTOT, STATUS, ZEFO, AVANZATE, INS, LASTD, LASTU};
  e.set_up(POSTO);
  while (!e.done) {
    if (platform::key_available()) {
      e.C = platform::read_key();
      if (e.C == 0)
        e.extended_key();
      else
        e.ordinary_key();
    } else if (e.ZEFO) {
      e.mouse_branch();
    }
  }
  POSTO = static_cast<BYTE>(e.X > 255 ? 255 : e.X);
  return e.STRINGA;
}

}  // namespace kumel32
