#include "kumel32/input.h"

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/mouse.h"

namespace kumel32 {
namespace {

constexpr LONGINT kHundredthsPerDay = 8640000;

// Text cell of a pixel position, as a BYTE takes it.
BYTE cell_of(uint16_t pixels) { return static_cast<BYTE>(pixels / 8 + 1); }

}  // namespace

void TAST_VUOTA() {
  while (platform::key_available()) platform::read_key();
}

BYTE TASTI_SPECIALI() { return platform::shift_flags(); }

BOOLEAN SHIFT() {
  BYTE TASTI = TASTI_SPECIALI();
  return (TASTI & 0x03) != 0;
}
BOOLEAN CTRL() { return (TASTI_SPECIALI() & 0x04) != 0; }
BOOLEAN ALT() { return (TASTI_SPECIALI() & 0x08) != 0; }

void CLICK(BYTE& MOX, BYTE& MOY, BYTE& TASTO) {
  platform::MouseButtons m = platform::mouse_position();
  MOX = cell_of(m.x);
  MOY = cell_of(m.y);
  TASTO = static_cast<BYTE>(m.bx);
}

void RILASCIO(BYTE& MOX, BYTE& MOY, BYTE& TASTO) {
  platform::MouseButtons m = platform::mouse_releases(0);
  MOY = cell_of(m.y);
  MOX = cell_of(m.x);
  TASTO = static_cast<BYTE>(m.bx);
}

LONGINT TIME100() {
  platform::DosTime t = platform::dos_time();
  WORD H = t.hour, M = t.minute, S = t.second, CS = t.hundredths;
  return ((static_cast<LONGINT>(H) * 60 * 60 + M * 60 + S) * 100) + CS;
}

void DELAY2(LONGINT TEMPO) {
  LONGINT previous = TIME100();
  // Wider than TEMPO: the last step may carry the sum past the LONGINT range.
  int64_t elapsed = 0;
  do {
    LONGINT reading = TIME100();
    LONGINT step = reading - previous;
    if (step < 0) step += kHundredthsPerDay;  // midnight passed
    elapsed += step;
    previous = reading;
  } while (!(elapsed > TEMPO));
}

}  // namespace kumel32
