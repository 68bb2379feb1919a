/*
 * Runs typed command lines one after another on an emulated machine and gathers a report.
 * run_session hands each line to a Prompt, which either raises idle interrupts or splits off a
 * program name, resolves it and starts a host routine or a program file. Results come back through
 * a StepResult, an abort reason as the returned optional.
 */
#include "emu/cpu/session.h"

#include <cctype>

namespace emu::cpu {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Where the name that starts at `start` ends: a host path at the next
// blank or tab, any other name at a "/" too.
size_t name_end(const std::string& line, size_t start) {
  // `start` must index a character of the line; split_command sees to that by returning early on a
  // blank line.
  bool host_path = line[start] == '/' || line[start] == '.';
  size_t end = start;
  while (end < line.size() && !is_blank(line[end]) && (host_path || end == start || line[end] != '/')) ++end;
  return end;
}

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

RunnerOptions runner_options(const SessionOptions& o) {
  RunnerOptions r = o.runner;
  r.count = r.count || o.count;  // the report's counts are exact ones
  return r;
}

}  // namespace

// "  zefo/? x" gives the name "zefo" and the tail "/? x"; a blank line gives two empty strings.
CommandLine split_command(const std::string& line) {
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return {};
  size_t end = name_end(line, start);
  return {line.substr(start, end - start), line.substr(end)};
}

int idle_count(const std::string& line) {
  CommandLine c = split_command(line);
  if (lower(c.name) != "idle") return -1;
  size_t start = c.tail.find_first_not_of(" \t");
  size_t end = c.tail.find_last_not_of(" \t");
  if (start == std::string::npos) return -1;
  std::string number = c.tail.substr(start, end - start + 1);
  // At most six digits, so stoi tops out at 999999 and cannot overflow an int.
  if (number.empty() || number.size() > 6) return -1;
  for (char ch : number)
    if (!std::isdigit(static_cast<unsigned char>(ch))) return -1;
  return std::stoi(number);
}

// The options and the resolver are held by reference, so the caller must keep both alive as long
// as the Prompt.
Prompt::Prompt(Machine& machine, const SessionOptions& o, const Resolver& r)
    : m_(machine), options_(o), resolve_(r), runner_(machine, runner_options(o)) {}

// "idle 0" still counts as an idle step, while "idle x" yields -1 and is tried as a program named
// "idle". `step` must not be null.
std::optional<std::string> Prompt::run_line(const std::string& line, StepResult* step) {
  int idles = idle_count(line);
  return idles >= 0 ? idle(*step, idles) : program(*step, line);
}

std::optional<std::string> Prompt::idle(StepResult& step, int idles) {
  RunResult r = runner_.idle(idles);
  step.exit_code = r.exit_code;
  if (options_.count) step.instructions = r.instructions;
  return r.aborted;
}

std::optional<std::string> Prompt::host_program(StepResult& step, const Program& program,
                                                const CommandLine& command) {
  size_t start = command.tail.find_first_not_of(' ');
  uint16_t prompt_psp = m_.dos.current_psp;  // a host build sets up a prefix of its own
  std::optional<std::string> aborted;
  try {
    step.exit_code = program.host(m_, start == std::string::npos ? "" : command.tail.substr(start));
  } catch (const RunAborted& e) {
    step.exit_code = -1;
    aborted = e.what();
  }
  // Reached after an abort too, since the catch above turns it into a return value, so the next
  // line starts with the prompt's own prefix.
  m_.dos.current_psp = prompt_psp;
  return aborted;
}

void Prompt::type(const std::string& text) {
  for (char c : text) m_.video.teletype(uint8_t(c));
}

void Prompt::show(const std::string& typed) {
  if (m_.video.cursor_column() != 1) type("\r\n");
  const Drives& d = m_.dos.drives;
  type(std::string(1, char('A' + d.current())) + ":" + d.current_directory(d.current()) + ">" + typed);
}

// What COMMAND.COM says for a name that is no command and no program file.
void Prompt::bad_command(StepResult& step) {
  type("Bad command or file name\r\n");
  step.exit_code = -1;
}

std::optional<std::string> Prompt::program(StepResult& step, const std::string& line) {
  CommandLine command = split_command(line);
  std::optional<Program> program = command.name.empty() ? std::nullopt : resolve_(command.name);
  if (!program) {
    bad_command(step);
    return std::nullopt;
  }
  if (program->host) return host_program(step, *program, command);
  RunResult r = runner_.run_file(program->path, command.tail);
  step.exit_code = r.exit_code;
  step.resident_bytes = r.resident_bytes;
  if (options_.count) step.instructions = r.instructions;
  return r.aborted;
}

RunReport run_session(Machine& m, const std::vector<std::string>& lines, const SessionOptions& options,
                      const Resolver& resolve) {
  RunReport report;
  Prompt prompt(m, options, resolve);
  bool after_program = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    StepResult step{lines[i], 0, 0, std::nullopt};
    // The wait is raised when the next line comes up, not right after the program, so without echo
    // none follows the last line.
    if (after_program) {  // back at the prompt, which waits for this line
      m.step = int(i) - 1;
      RunResult r = prompt.wait(1);
      // An abort here ends the session before line i runs, so that line gets no entry: with i = 1
      // the reason names step 0 and the report holds one run.
      if (r.aborted) {
        report.aborted = "at the prompt after step " + std::to_string(i - 1) + ": " + *r.aborted;
        break;
      }
    }
    m.step = int(i);
    if (options.echo) prompt.show(lines[i] + "\r\n");
    std::optional<std::string> aborted = prompt.run_line(lines[i], &step);
    after_program = idle_count(lines[i]) < 0;
    // Stored before the abort check, so an aborted step keeps its entry and exit code.
    report.runs.push_back(step);
    if (aborted) {
      report.aborted = *aborted;
      break;
    }
  }
  if (options.echo && !report.aborted) {  // the prompt waits for the next line
    prompt.show("");
    if (after_program) prompt.wait(1);
  }
  if (options.count) report.instructions = prompt.instructions();
  return report;
}

}  // namespace emu::cpu
