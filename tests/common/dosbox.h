// A sequence of DOS commands run in DOSBox, headless, through
// tests/dosbox/run_dosbox.sh: the standard output and the exit code of each
// step come back through the folder mounted as C:.
//
// Paths come from the build as macros (absolute host paths):
// KUMEL_RUN_DOSBOX (run_dosbox.sh), KUMEL_DOSBOX_ROOT (the build tree,
// mounted as D:, so every program a step runs must be inside it) and
// KUMEL_DOSBOX_SCRATCH (where each session gets a fresh folder, C:).
#pragma once

#include <string>
#include <vector>

#include "tests/common/pcemu.h"

namespace dos_test {

// A host path inside the build tree as DOSBox sees it on D: (upper case,
// backslashes). A path outside the tree throws.
std::string dos_path(const std::string& host_path);

struct DosboxSession {
  int status = -1;                   // run_dosbox.sh's exit status (124: timed out)
  std::string scratch;               // host folder that was C:
  std::vector<std::string> outputs;  // standard output of each step
  std::vector<int> exit_codes;       // 0, or 1 for any non-zero code; -1 unknown
                                     // (and for plain batch lines)
  std::string log;                   // DOSBox's console output
};

// Runs the steps in one DOSBox session, in a fresh scratch folder `name`:
// each step's standard output is redirected into C:\OUTn.TXT and its exit
// code recorded through IF ERRORLEVEL into C:\ELn.TXT. `extra` lines are
// appended to the batch file (a screen dump, say).
DosboxSession run_in_dosbox(const std::string& name, const std::vector<DosStep>& steps,
                            const std::vector<std::string>& extra = {}, int timeout_s = 60);

}  // namespace dos_test
