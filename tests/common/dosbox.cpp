#include "tests/common/dosbox.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tests/common/process.h"

namespace dos_test {

std::string dos_path(const std::string& host_path) {
  std::string root = KUMEL_DOSBOX_ROOT;
  if (host_path.compare(0, root.size(), root) != 0)
    throw std::runtime_error(host_path + " is not inside the build tree " + root);
  std::string dos = "D:";
  for (char c : host_path.substr(root.size())) dos += c == '/' ? '\\' : char(std::toupper((unsigned char)c));
  return dos;
}

namespace {

// The batch file: every program step with its output redirected and its
// exit code written down, the plain lines as they are, then `extra`.
std::string batch_of(const std::vector<DosStep>& steps, const std::vector<std::string>& extra) {
  std::string batch = "@echo off\n";
  for (size_t i = 0; i < steps.size(); ++i) {
    std::string n = std::to_string(i);
    if (steps[i].program.empty()) {
      batch += steps[i].args + "\n";
      continue;
    }
    batch += dos_path(steps[i].program) + (steps[i].args.empty() ? "" : " " + steps[i].args) + " > C:\\OUT" +
             n + ".TXT\n";
    // DOSBox opens a line's redirection before it evaluates the IF, so two
    // IF lines writing one file would both truncate it: jump instead.
    batch += "if errorlevel 1 goto nonzero" + n + "\n";
    batch += "echo zero > C:\\EL" + n + ".TXT\n";
    batch += "goto done" + n + "\n";
    batch += ":nonzero" + n + "\n";
    batch += "echo nonzero > C:\\EL" + n + ".TXT\n";
    batch += ":done" + n + "\n";
  }
  for (const std::string& line : extra) batch += line + "\n";
  return batch;
}

}  // namespace

DosboxSession run_in_dosbox(const std::string& name, const std::vector<DosStep>& steps,
                            const std::vector<std::string>& extra, int timeout_s) {
  namespace fs = std::filesystem;
  DosboxSession session;
  session.scratch = std::string(KUMEL_DOSBOX_SCRATCH) + "/" + name;
  fs::remove_all(session.scratch);
  fs::create_directories(session.scratch);
  std::string batch_path = session.scratch + ".bat";
  {
    std::ofstream out(batch_path, std::ios::binary);
    out << batch_of(steps, extra);
  }
  ProcessResult p = run_process({KUMEL_RUN_DOSBOX, "-t", std::to_string(timeout_s), session.scratch, batch_path,
                                 KUMEL_DOSBOX_ROOT});
  session.status = p.status;
  session.log = read_file(session.scratch + "/DOSBOX.LOG");
  for (size_t i = 0; i < steps.size(); ++i) {
    std::string n = std::to_string(i);
    session.outputs.push_back(read_file(session.scratch + "/OUT" + n + ".TXT"));
    std::string code = read_file(session.scratch + "/EL" + n + ".TXT");
    session.exit_codes.push_back(code.empty() ? -1 : code[0] == 'z' ? 0 : 1);
  }
  return session;
}

}  // namespace dos_test
