// A sequence of commands typed at the prompt of one emulated PC: programs
// with their arguments, and "idle N" waits. pcemu runs its -c lines with it.
//
// After a program, back at the prompt, DOS raises one idle interrupt (INT
// 28h) while the prompt waits for the next line, as MS-DOS does; requests
// made during it carry the step of the program before. "idle N" then waits
// for N more. Each step stamps Machine::step with its index (from 0) and adds one
// entry to the report's runs. A step that aborts ends the sequence.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "emu/cpu/runner.h"
#include "emu/pc/report.h"

namespace emu::cpu {

// What a program name at the prompt stands for: a DOS file run on the CPU,
// or a host build run on the machine through its own routine.
struct Program {
  std::string path;
  std::function<int(Machine&, const std::string& tail)> host;
};
using Resolver = std::function<std::optional<Program>(const std::string& name)>;

struct SessionOptions {
  RunnerOptions runner;
  bool count = false;  // instruction counts in the report (exact: runner.count)
};

// A command line split as the prompt splits it: the program's name, and the
// tail DOS passes (everything after the name, its leading blank included).
struct CommandLine {
  std::string name, tail;
};
CommandLine split_command(const std::string& line);

// "idle N": N, or -1 when the line is not an idle step (or N is not a number).
int idle_count(const std::string& line);

RunReport run_session(Machine& machine, const std::vector<std::string>& lines, const SessionOptions& options,
                      const Resolver& resolve);

}  // namespace emu::cpu
