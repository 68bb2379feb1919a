// INT 21h 2Ah-2Dh: the date and the time of day over the clock (clock.h).
// The setters answer as DOS does: AL 0 when taken, FFh for a date or time
// that does not exist (the clock is then left as it was).
#include "emu/pc/dos/int21.h"
#include "emu/pc/machine.h"

namespace emu {
namespace {

// 2Ah: CX year, DH month, DL day, AL day of the week (0 Sunday).
void get_date(Machine& m, Regs& r) {
  Date d = m.clock.read_date();
  r.set_cx(uint16_t(d.year));
  r.set_dh(uint8_t(d.month));
  r.set_dl(uint8_t(d.day));
  r.set_al(uint8_t(d.day_of_week()));
}

// 2Bh: CX year (1980-2099), DH month, DL day.
void set_date(Machine& m, Regs& r) { r.set_al(m.clock.set_date(Date{r.cx(), r.dh(), r.dl()}) ? 0x00 : 0xFF); }

// 2Ch: CH hour, CL minute, DH second, DL hundredths.
void get_time(Machine& m, Regs& r) {
  TimeOfDay t = m.clock.read_time_of_day();
  r.set_ch(uint8_t(t.hour));
  r.set_cl(uint8_t(t.minute));
  r.set_dh(uint8_t(t.second));
  r.set_dl(uint8_t(t.hundredths));
}

// 2Dh: the same registers as 2Ch.
void set_time(Machine& m, Regs& r) {
  r.set_al(m.clock.set_time_of_day(TimeOfDay{r.ch(), r.cl(), r.dh(), r.dl()}) ? 0x00 : 0xFF);
}

const dos::Function kFunctions[] = {
    {0x2A, get_date},
    {0x2B, set_date},
    {0x2C, get_time},
    {0x2D, set_time},
};

}  // namespace

dos::FunctionTable dos::time_functions() { return table_of(kFunctions); }

}  // namespace emu
