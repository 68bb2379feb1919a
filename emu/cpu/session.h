// A sequence of commands typed at the prompt of one emulated PC: programs
// with their arguments, and "idle N" waits. pcemu runs its -c lines with it.
//
// After a program, back at the prompt, DOS raises one idle interrupt (INT
// 28h) while the prompt waits for the next line, as MS-DOS does; requests
// made during it carry the step of the program before. "idle N" then waits
// for N more. Each step stamps Machine::step with its index (from 0) and adds one
// entry to the report's runs. A step that aborts ends the sequence.
//
// A line is read as COMMAND.COM reads it: the name ends at a blank, a tab
// or a "/" (so "zefo/?" is zefo with the tail "/?"), and case does not
// matter ("IDLE 5"). A name that starts with "/" or "." is a host path and
// ends only at a blank or a tab. A name that stands for no program says
// "Bad command or file name" on the screen, as DOS does; its run has exit
// code -1 and the sequence goes on.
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
  // The prompt and each line on the screen, as typed at the live prompt
  // (pcemu --echo), and the prompt again after the last, waiting: one idle
  // interrupt after a program.
  bool echo = false;
};

// A command line split as the prompt splits it: the program's name, and the
// tail DOS passes (everything after the name, its leading blank included).
struct CommandLine {
  std::string name, tail;
};
CommandLine split_command(const std::string& line);

// "idle N": N, or -1 when the line is not an idle step (or N is not a number).
int idle_count(const std::string& line);

// The prompt of one machine, one line at a time: run_session and the live
// terminal (emu/live) share it.
class Prompt {
 public:
  Prompt(Machine& machine, const SessionOptions& options, const Resolver& resolve);
  // Runs one line, an "idle N" or a program; the reason when it aborted.
  std::optional<std::string> run_line(const std::string& line, StepResult* step);
  // The prompt ("C:\>": the current drive and directory) on the screen, on
  // a line of its own, followed by `typed`.
  void show(const std::string& typed);
  // Teletype output of `text` on the machine's screen.
  void type(const std::string& text);
  // The prompt waits: one idle interrupt per count.
  RunResult wait(int idles) { return runner_.idle(idles); }
  uint64_t instructions() const { return runner_.instructions(); }

 private:
  std::optional<std::string> idle(StepResult& step, int idles);
  std::optional<std::string> host_program(StepResult& step, const Program& program, const CommandLine& command);
  std::optional<std::string> program(StepResult& step, const std::string& line);
  void bad_command(StepResult& step);

  Machine& m_;
  const SessionOptions& options_;
  const Resolver& resolve_;
  Runner runner_;
};

RunReport run_session(Machine& machine, const std::vector<std::string>& lines, const SessionOptions& options,
                      const Resolver& resolve);

}  // namespace emu::cpu
