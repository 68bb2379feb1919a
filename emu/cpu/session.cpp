#include "emu/cpu/session.h"

#include <cctype>

namespace emu::cpu {

CommandLine split_command(const std::string& line) {
  size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return {};
  size_t end = line.find(' ', start);
  if (end == std::string::npos) return {line.substr(start), ""};
  return {line.substr(start, end - start), line.substr(end)};
}

int idle_count(const std::string& line) {
  CommandLine c = split_command(line);
  if (c.name != "idle") return -1;
  size_t start = c.tail.find_first_not_of(' ');
  size_t end = c.tail.find_last_not_of(' ');
  if (start == std::string::npos) return -1;
  std::string number = c.tail.substr(start, end - start + 1);
  if (number.empty() || number.size() > 6) return -1;
  for (char ch : number)
    if (!std::isdigit(static_cast<unsigned char>(ch))) return -1;
  return std::stoi(number);
}

namespace {

// One line typed at the prompt, run on the session's machine.
struct Session {
  Machine& m;
  const SessionOptions& options;
  const Resolver& resolve;
  Runner runner;

  Session(Machine& machine, const SessionOptions& o, const Resolver& r)
      : m(machine), options(o), resolve(r), runner(machine, runner_options(o)) {}

  static RunnerOptions runner_options(const SessionOptions& o) {
    RunnerOptions r = o.runner;
    r.count = r.count || o.count;  // the report's counts are exact ones
    return r;
  }

  std::optional<std::string> idle(StepResult& step, int idles) {
    RunResult r = runner.idle(idles);
    step.exit_code = r.exit_code;
    if (options.count) step.instructions = r.instructions;
    return r.aborted;
  }

  std::optional<std::string> host_program(StepResult& step, const Program& program, const CommandLine& command) {
    size_t start = command.tail.find_first_not_of(' ');
    uint16_t prompt_psp = m.dos.current_psp;  // a host build sets up a prefix of its own
    std::optional<std::string> aborted;
    try {
      step.exit_code = program.host(m, start == std::string::npos ? "" : command.tail.substr(start));
    } catch (const RunAborted& e) {
      step.exit_code = -1;
      aborted = e.what();
    }
    m.dos.current_psp = prompt_psp;
    return aborted;
  }

  std::optional<std::string> program(StepResult& step, const std::string& line) {
    CommandLine command = split_command(line);
    std::optional<Program> program = resolve(command.name);
    if (!program) {
      step.exit_code = -1;
      return "unknown program '" + command.name + "'";
    }
    if (program->host) return host_program(step, *program, command);
    RunResult r = runner.run_file(program->path, command.tail);
    step.exit_code = r.exit_code;
    step.resident_bytes = r.resident_bytes;
    if (options.count) step.instructions = r.instructions;
    return r.aborted;
  }
};

}  // namespace

RunReport run_session(Machine& m, const std::vector<std::string>& lines, const SessionOptions& options,
                      const Resolver& resolve) {
  RunReport report;
  Session session(m, options, resolve);
  bool after_program = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    StepResult step{lines[i], 0, 0, std::nullopt};
    int idles = idle_count(lines[i]);
    if (after_program) {  // back at the prompt, which waits for this line
      m.step = int(i) - 1;
      RunResult r = session.runner.idle(1);
      if (r.aborted) {
        report.aborted = "at the prompt after step " + std::to_string(i - 1) + ": " + *r.aborted;
        break;
      }
    }
    m.step = int(i);
    std::optional<std::string> aborted = idles >= 0 ? session.idle(step, idles) : session.program(step, lines[i]);
    after_program = idles < 0;
    report.runs.push_back(step);
    if (aborted) {
      report.aborted = *aborted;
      break;
    }
  }
  if (options.count) report.instructions = session.runner.instructions();
  return report;
}

}  // namespace emu::cpu
