// INT 21h: dispatch over the areas' tables. A function no area has is
// noted in the report and answered as DOS answers it, CF set and AX=1.
#include <array>
#include <stdexcept>

#include "emu/pc/dos/int21.h"
#include "emu/pc/machine.h"

namespace emu {
namespace {

using Slots = std::array<dos::Handler, 256>;

Slots build_slots() {
  Slots slots{};
  for (dos::FunctionTable table :
       {dos::process_functions(), dos::memory_functions(), dos::console_functions(), dos::handle_functions(),
        dos::dta_functions(), dos::system_functions(), dos::time_functions(), dos::file_functions(),
        dos::directory_functions(), dos::find_functions(), dos::long_name_functions()})
    for (size_t i = 0; i < table.count; ++i) {
      const dos::Function& f = table.rows[i];
      if (slots[f.ah]) throw std::logic_error("two handlers for INT 21h AH=" + std::to_string(f.ah));
      slots[f.ah] = f.handler;
    }
  return slots;
}

const Slots& slots() {
  static const Slots kSlots = build_slots();
  return kSlots;
}

}  // namespace

void DosKernel::int21(Regs& r) {
  if (dos::Handler handler = slots()[r.ah()]) {
    handler(machine_, r);
    return;
  }
  machine_.note_unimplemented(0x21, r);
  dos::dos_fail(r, dos_error::kInvalidFunction);
}

}  // namespace emu
