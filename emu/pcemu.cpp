// pcemu: runs DOS programs on a freshly started emulated PC, headless, and
// reports what the screen and the mouse driver ended up with.
//
//   pcemu [--json] [--no-mouse] zefo ARGS...
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "emu/pc/machine.h"
#include "emu/pc/report.h"
#include "platform/host/host.h"

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: pcemu [--json] [--no-mouse] PROGRAM [ARGS...]\n"
               "  PROGRAM  zefo\n"
               "  --json      print the report as one JSON object\n"
               "  --no-mouse  a PC without a mouse driver\n");
}

}  // namespace

int main(int argc, char** argv) {
  bool json = false;
  emu::MachineOptions options;
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
    if (std::strcmp(argv[i], "--json") == 0)
      json = true;
    else if (std::strcmp(argv[i], "--no-mouse") == 0)
      options.mouse_driver = false;
    else {
      usage();
      return 2;
    }
  }
  if (i >= argc) {
    usage();
    return 2;
  }
  std::string program = argv[i++];
  std::string tail;
  for (; i < argc; ++i) tail += std::string(tail.empty() ? "" : " ") + argv[i];
  if (program != "zefo") {
    std::fprintf(stderr, "pcemu: unknown program '%s'\n", program.c_str());
    return 2;
  }

  emu::Machine machine(options);
  emu::RunReport report;
  emu::StepResult step{program + (tail.empty() ? "" : " " + tail), 0, 0};
  try {
    step.exit_code = platform::host::run_program(machine, tail, program_main);
  } catch (const emu::RunAborted& e) {
    report.aborted = e.what();
    step.exit_code = -1;
  }
  report.runs.push_back(step);
  std::cout << (json ? emu::format_json(machine, report) : emu::format_text(machine, report));
  return report.aborted ? 3 : 0;
}
