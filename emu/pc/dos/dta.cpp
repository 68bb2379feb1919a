// INT 21h 1Ah, 2Fh: the disk transfer address, where the searches will
// leave what they find.
#include "emu/pc/dos/int21.h"
#include "emu/pc/machine.h"

namespace emu {
namespace {

// 1Ah: DS:DX.
void set_dta(Machine& m, Regs& r) { m.dos.dta = DiskTransferArea{r.ds, r.dx()}; }

// 2Fh: into ES:BX.
void get_dta(Machine& m, Regs& r) {
  r.es = m.dos.dta.segment;
  r.set_bx(m.dos.dta.offset);
}

const dos::Function kFunctions[] = {
    {0x1A, set_dta},
    {0x2F, get_dta},
};

}  // namespace

dos::FunctionTable dos::dta_functions() { return table_of(kFunctions); }

}  // namespace emu
