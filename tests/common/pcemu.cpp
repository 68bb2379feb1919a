/*
 * Builds a pcemu command line, runs it as a child process and parses what it prints; the other
 * functions pick rows and calls out of that report or prepare the command strings.
 */
#include "tests/common/pcemu.h"

#include "tests/common/process.h"

namespace dos_test {

PcemuRun run_pcemu(const std::vector<std::string>& steps, const std::vector<std::string>& flags) {
  std::vector<std::string> argv{KUMEL_PCEMU, "--json"};
  argv.insert(argv.end(), flags.begin(), flags.end());
  for (const std::string& step : steps) {
    argv.push_back("-c");
    argv.push_back(step);
  }
  ProcessResult p = run_process(argv);
  PcemuRun run;
  run.status = p.status;
  run.raw = p.out;
  // After a failed run the report stays a null value, and looking up a key in it throws, so check
  // status first.
  if (p.status == 0) run.report = parse_json(p.out);
  return run;
}

std::vector<std::string> screen_rows(const Json& report) {
  std::vector<std::string> rows;
  for (const Json& row : report["screen"].array) rows.push_back(row.string);
  return rows;
}

// The pointers lead into report, which must outlive them and stay unchanged.
std::vector<const Json*> calls_in_step(const Json& report, int step) {
  std::vector<const Json*> calls;
  for (const Json& call : report["mouse"]["calls"].array)
    if (call["step"].as_int() == step) calls.push_back(&call);
  return calls;
}

std::vector<std::string> pcemu_commands(const std::vector<DosStep>& steps) {
  std::vector<std::string> commands;
  for (const DosStep& step : steps)
    if (!step.program.empty()) commands.push_back(step.program + (step.args.empty() ? "" : " " + step.args));
  return commands;
}

}  // namespace dos_test
