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

RunReport run_session(Machine& m, const std::vector<std::string>& lines, const SessionOptions& options,
                      const Resolver& resolve) {
  RunReport report;
  Runner runner(m, options.runner);
  bool after_program = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    StepResult step{lines[i], 0, 0, std::nullopt};
    std::optional<std::string> aborted;
    int idles = idle_count(lines[i]);
    if (after_program) {  // back at the prompt, which waits for this line
      m.step = int(i) - 1;
      RunResult r = runner.idle(1);
      if (r.aborted) {
        report.aborted = "at the prompt after step " + std::to_string(i - 1) + ": " + *r.aborted;
        break;
      }
    }
    if (idles >= 0) {
      m.step = int(i);
      RunResult r = runner.idle(idles);
      step.exit_code = r.exit_code;
      if (options.count) step.instructions = r.instructions;
      aborted = r.aborted;
      after_program = false;
    } else {
      m.step = int(i);
      CommandLine command = split_command(lines[i]);
      std::optional<Program> program = resolve(command.name);
      if (!program) {
        step.exit_code = -1;
        aborted = "unknown program '" + command.name + "'";
      } else if (program->host) {
        size_t start = command.tail.find_first_not_of(' ');
        uint16_t prompt_psp = m.dos.current_psp;  // a host build sets up a prefix of its own
        try {
          step.exit_code = program->host(m, start == std::string::npos ? "" : command.tail.substr(start));
        } catch (const RunAborted& e) {
          step.exit_code = -1;
          aborted = e.what();
        }
        m.dos.current_psp = prompt_psp;
      } else {
        RunResult r = runner.run_file(program->path, command.tail);
        step.exit_code = r.exit_code;
        step.resident_bytes = r.resident_bytes;
        if (options.count) step.instructions = r.instructions;
        aborted = r.aborted;
      }
      after_program = true;
    }
    report.runs.push_back(step);
    if (aborted) {
      report.aborted = *aborted;
      break;
    }
  }
  if (options.count) report.instructions = runner.instructions();
  return report;
}

}  // namespace emu::cpu
