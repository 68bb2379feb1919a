// INT 21h: the part of the DOS kernel the programs use.
#include "emu/pc/machine.h"

namespace emu {

void Machine::int21_dos(Regs& r) {
  switch (r.ah()) {
    case 0x00:  // end, code 0
      program_end = ProgramEnd{0, false, 0};
      return;
    case 0x01: case 0x07: case 0x08: case 0x0A:  // wait for keys; INT 28h in C++ is nothing
    case 0x0C:
      if (waits_for_key(r)) {
        do {
          Regs idle = r;
          interrupt(0x28, idle);
        } while (!console_input_step(r));
      } else if (r.al() == 0x06) {
        int21_direct_console(r);
      } else {
        r.set_al(0);
      }
      return;
    case 0x06:
      int21_direct_console(r);
      return;
    case 0x0B:  // input status
      r.set_al(keys.empty() && !held_scan_ ? 0x00 : 0xFF);
      return;
    case 0x02:  // character output
      teletype(r.dl());
      return;
    case 0x09: {  // string ended by '$' at DS:DX
      uint32_t at = linear(r.ds, r.dx());
      for (int n = 0; n < 65536; ++n) {
        uint8_t c = memory.read8(at + n);
        if (c == '$') break;
        teletype(c);
      }
      r.set_al('$');  // as DOS leaves it
      return;
    }
    case 0x1A:
      dta_segment = r.ds;
      dta_offset = r.dx();
      return;
    case 0x25:
      set_vector(r.al(), r.ds, r.dx());
      return;
    case 0x2F:
      r.es = dta_segment;
      r.set_bx(dta_offset);
      return;
    case 0x30:  // version 5.0
      r.set_ax(0x0005);
      r.set_bx(0);
      r.set_cx(0);
      return;
    case 0x31:
      program_end = ProgramEnd{r.al(), true, r.dx()};
      return;
    case 0x35: {
      uint32_t v = vector(r.al());
      r.es = uint16_t(v >> 16);
      r.set_bx(uint16_t(v));
      return;
    }
    case 0x40:
      int21_write_handle(r);
      return;
    case 0x48:
      int21_allocate(r);
      return;
    case 0x49:
      int21_free(r);
      return;
    case 0x4A:
      int21_resize(r);
      return;
    case 0x4C:
      program_end = ProgramEnd{r.al(), false, 0};
      return;
    case 0x4D:  // how the last program ended
      r.set_ax(last_exit);
      return;
    case 0x50:
      current_psp = r.bx();
      return;
    case 0x51:
    case 0x62:
      r.set_bx(current_psp);
      return;
    default:
      unimplemented(0x21, r);
      r.set_ax(1);  // invalid function, as DOS answers
      r.set_carry(true);
  }
}

}  // namespace emu
