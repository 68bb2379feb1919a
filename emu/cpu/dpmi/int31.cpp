// INT 31h: the function in AX, looked up in each area's table.
#include "emu/cpu/dpmi/int31.h"

namespace emu::cpu {

void Runner::Engine::dpmi_function(uint32_t frame_at) {
  int31::Call call{*this, read_state(), frame_at};
  for (const int31::Area* area :
       {&int31::kDescriptors, &int31::kDosMemory, &int31::kVectors, &int31::kTranslation, &int31::kInformation})
    for (size_t i = 0; i < area->count; ++i)
      if (area->functions[i].ax == call.ax()) return area->functions[i].handler(call);
  m.note("unimplemented INT 31h AX=" + hex(call.ax(), 4) + "h");
  call.fail(int31::kUnsupported);
}

}  // namespace emu::cpu
