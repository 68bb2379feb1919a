#include "emu/cpu/faults.h"

namespace emu::cpu {

const char* exception_name(uint8_t vector) {
  static const char* const kNames[] = {
      "divide error",  "debug",         "NMI",          "breakpoint",          "overflow",
      "bound range",   "invalid opcode", "no coprocessor", "double fault",     "coprocessor segment",
      "invalid TSS",   "segment not present", "stack fault", "general protection", "page fault",
      nullptr,         "coprocessor error", "alignment check",
  };
  const char* name = vector < sizeof kNames / sizeof kNames[0] ? kNames[vector] : nullptr;
  return name ? name : "exception";
}

std::string fault_text(uint8_t vector, bool software, const std::string& at, const std::string& place) {
  std::string what = software ? "interrupt " + std::to_string(vector)
                              : "CPU exception " + std::to_string(vector) + " (" + exception_name(vector) + ")";
  return what + " at " + at + " in " + place;
}

}  // namespace emu::cpu
