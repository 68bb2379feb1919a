// Program start-up shared by every build of a program: prepares the console,
// resets the mouse driver once, runs the program's main routine and ends with
// its exit code.
#pragma once

// The main routine every program defines; its result is the exit code.
int program_main();

namespace platform {
using MainRoutine = int (*)();
// Console set-up, INITMOUSE, the main routine, exit. Never returns.
[[noreturn]] void run_program(MainRoutine main_routine);
}  // namespace platform
