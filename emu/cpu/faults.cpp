/*
 * Words a fault report from a vector number: exception_name() looks it up in a fixed table, and
 * fault_text() builds the sentence around the result.
 */
#include "emu/cpu/faults.h"

namespace emu::cpu {

const char* exception_name(uint8_t vector) {
  static const char* const kNames[] = {
      "divide error",        // 0
      "debug",               // 1
      "NMI",                 // 2
      "breakpoint",          // 3
      "overflow",            // 4
      "bound range",         // 5
      "invalid opcode",      // 6
      "no coprocessor",      // 7
      "double fault",        // 8
      "coprocessor segment", // 9
      "invalid TSS",         // 10
      "segment not present", // 11
      "stack fault",         // 12
      "general protection",  // 13
      "page fault",          // 14
      nullptr,               // 15: reserved
      "coprocessor error",   // 16
      "alignment check",     // 17
  };
  // The bound check comes first, so vectors from 18 up never index past the table; they and the
  // null entry at 15 end as "exception".
  const char* name = vector < sizeof kNames / sizeof kNames[0] ? kNames[vector] : nullptr;
  return name ? name : "exception";
}

std::string fault_text(uint8_t vector, bool software, const std::string& at, const std::string& place) {
  // Vectors print in decimal: a software INT 21h reads "interrupt 33".
  std::string what = software ? "interrupt " + std::to_string(vector)
                              : "CPU exception " + std::to_string(vector) + " (" + exception_name(vector) + ")";
  return what + " at " + at + " in " + place;
}

}  // namespace emu::cpu
