// pcemu from the tests: a sequence of DOS commands (one for pcemu and DOSBox
// alike), one pcemu run of it with its JSON report read back, and the parts
// of the report the tests look at most.
//
// pcemu is the one the build made (KUMEL_PCEMU, an absolute host path).
#pragma once

#include <string>
#include <vector>

#include "tests/common/json.h"

namespace dos_test {

struct PcemuRun {
  int status = -1;  // pcemu's own exit status (0: the run was reported)
  std::string raw;  // its JSON, for failure messages
  Json report;      // read only when status is 0
};

// Runs the steps (programs with their arguments, or "idle N") in one
// emulated PC, as typed at its prompt, and reads the JSON report. `flags` go
// before the steps (--no-mouse, --no-dpmi, ...).
PcemuRun run_pcemu(const std::vector<std::string>& steps, const std::vector<std::string>& flags = {});

// The report's 25 screen rows (UTF-8, trailing blanks trimmed).
std::vector<std::string> screen_rows(const Json& report);

// The driver requests made during step `step` (the index into `runs`).
std::vector<const Json*> calls_in_step(const Json& report, int step);

struct DosStep {
  std::string program;  // host path of the .COM or .EXE; empty: `args` is a
                        // plain batch line (CLS, ECHO), DOSBox only
  std::string args;     // command tail, may be empty
};

// pcemu's -c lines for the steps; the plain batch lines have none.
std::vector<std::string> pcemu_commands(const std::vector<DosStep>& steps);

}  // namespace dos_test
