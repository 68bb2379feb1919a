// Turns the state of an emulated PC after a run into a report: as text for
// people, as one JSON object for scripts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "emu/pc/machine.h"
#include "emu/pc/text.h"

namespace emu {

// One program of a run, as the prompt saw it.
struct StepResult {
  std::string command;
  int exit_code = 0;
  uint32_t resident_bytes = 0;
  std::optional<uint64_t> instructions;        // when counted (CPU runs only)
};

struct RunReport {
  std::vector<StepResult> runs;
  std::optional<std::string> aborted;          // why the run stopped early
  std::optional<uint64_t> instructions;        // with --count
  int exit_code() const { return runs.empty() ? 0 : runs.back().exit_code; }
};

// Besides the screen, cursor, runs and mouse driver, a report lists the DOS
// memory blocks ("memory": segment, paragraphs, owner prefix, name) and the
// vectors that no longer lead to the machine's ROM ("vectors").

// A screen row as UTF-8 with its trailing blanks removed.
std::string screen_row_utf8(const Machine& m, int row);

std::string format_text(const Machine& m, const RunReport& report);
std::string format_json(const Machine& m, const RunReport& report);

}  // namespace emu
