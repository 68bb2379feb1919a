// How the runner names CPU exceptions in its reports: one table of names
// and one sentence, "CPU exception N (name) at CS:IP in PLACE" ("interrupt
// N at ..." for a software interrupt that cannot be delivered).
#pragma once

#include <cstdint>
#include <string>

namespace emu::cpu {

// The name of a CPU exception; "exception" for a vector without one.
const char* exception_name(uint8_t vector);

// "CPU exception 13 (general protection) at 0087:00001234 in protected mode".
std::string fault_text(uint8_t vector, bool software, const std::string& at, const std::string& place);

}  // namespace emu::cpu
