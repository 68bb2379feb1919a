// pcemu: runs DOS programs on a freshly started emulated PC, headless, and
// reports what the screen and the mouse driver ended up with.
//
//   pcemu [OPTIONS] PROGRAM [ARGS...]        one program
//   pcemu [OPTIONS] -c LINE [-c LINE ...]    lines typed at the prompt, in order
//
// A LINE is a program with its arguments, or "idle N" (the prompt waits for N
// more idle interrupts); after each program the waiting prompt raises one (session.h).
// Programs: mouseres (the built MOUSERES.EXE), zefo (the built ZEFO.EXE, or
// the host build of the tool while there is none), or a path to an .EXE or
// .COM file.
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "emu/cpu/session.h"
#include "emu/pc/dos/mounts.h"
#include "emu/pc/input/steps.h"
#include "emu/pc/machine.h"
#include "emu/pc/report.h"
#include "platform/host/host.h"

#ifndef PCEMU_MOUSERES_EXE
#define PCEMU_MOUSERES_EXE "MOUSERES.EXE"
#endif
#ifndef PCEMU_ZEFO_EXE
#define PCEMU_ZEFO_EXE "ZEFO.EXE"
#endif

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: pcemu [OPTIONS] PROGRAM [ARGS...]\n"
               "       pcemu [OPTIONS] -c LINE [-c LINE ...]\n"
               "       pcemu --version\n"
               "  PROGRAM     mouseres, zefo, or the path of an .EXE or .COM file\n"
               "  -c LINE     a line typed at the prompt: PROGRAM [ARGS...] or \"idle N\"\n"
               "  --json      print the report as one JSON object\n"
               "  --no-mouse  a PC without a mouse driver\n"
               "  --no-dpmi   no DPMI host (INT 2Fh AX=1687h finds none)\n"
               "  --v86       DOS in V86 mode under an expanded-memory manager with VCPI (no DPMI host)\n"
               "  --no-vcpi   with --v86: the memory manager offers no VCPI\n"
               "  --count     count executed instructions\n"
               "  --budget N  instructions a program may run before it counts as a runaway\n"
               "              (default 100000000; 1 to 10^18)\n"
               "  --session-budget N  instructions all the lines may run together\n"
               "              (default 1000000000; 1 to 10^18)\n"
               "  --wall-limit S  seconds of host time all the lines may take (default: none)\n"
               "  --no-mouse=null  no mouse driver, and INT 33h left at 0000:0000\n"
               "  --keys TEXT keystrokes typed when programs read the keyboard (\\r \\n \\t \\\\ \\xHH)\n"
               "  --time T    the time of day the PC starts at: HH:MM:SS.CC (default 12:00:00.00)\n"
               "  --drive L=DIR      host folder DIR as drive L: (repeatable; without C:, an empty\n"
               "                     scratch C: made for the run and removed after it)\n"
               "  --lfn              the long-name functions (INT 21h AH=71h)\n"
               "  --label L=TEXT     volume label of drive L:\n"
               "  --fail-write N     file writes fail from the N-th on (disk full)\n"
               "  --refuse-drive L   drive L: will not become the current drive\n"
               "  --unlistable PATH  directory PATH (C:\\DIR) cannot be listed\n"
               "  --set NAME=VALUE   a variable of the programs' environment\n"
               "  --input STEP  a step of scripted input, in order: \"keys TEXT\" ({Enter}, {Alt-X}, ...),\n"
               "              \"hold|release shift|ctrl|alt\", \"mouse move X Y\", \"mouse press|release|click left\"\n");
}

bool file_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::optional<emu::cpu::Program> resolve(const std::string& name) {
  std::string n = lower(name);
  if (n == "mouseres" || n == "mouseres.exe") return emu::cpu::Program{PCEMU_MOUSERES_EXE, nullptr};
  if (n == "zefo" || n == "zefo.exe") {
    if (file_exists(PCEMU_ZEFO_EXE)) return emu::cpu::Program{PCEMU_ZEFO_EXE, nullptr};
    return emu::cpu::Program{"", [](emu::Machine& m, const std::string& tail) {
                               return platform::host::run_program(m, tail, program_main);
                             }};
  }
  if (name.empty()) return std::nullopt;
  return emu::cpu::Program{name, nullptr};
}

// Keystrokes from a C-like escaped string.
bool parse_keys(const std::string& text, std::string* out) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out->push_back(text[i]);
      continue;
    }
    if (++i >= text.size()) return false;
    switch (text[i]) {
      case 'r': out->push_back('\r'); break;
      case 'n': out->push_back('\n'); break;
      case 't': out->push_back('\t'); break;
      case '\\': out->push_back('\\'); break;
      case 'x':
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
          return false;
        out->push_back(char(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
        i += 2;
        break;
      default: return false;
    }
  }
  return true;
}

// What the command line asks for.
struct Options {
  bool json = false;
  emu::MachineOptions machine;
  emu::cpu::SessionOptions session;
  std::vector<std::string> lines;
  std::string keys;
  std::optional<emu::TimeOfDay> time;
  emu::MountOptions drives;
  std::vector<std::string> input;  // --input steps, checked once the machine is there
};

// A count of instructions: decimal digits only (strtoull would take "-1"
// for 2^64 - 1), from 1 to kMaxBudget.
bool parse_budget(const char* v, uint64_t* out) {
  if (!v || !*v || std::strlen(v) > 19) return false;
  for (const char* c = v; *c; ++c)
    if (!std::isdigit(static_cast<unsigned char>(*c))) return false;
  unsigned long long n = std::strtoull(v, nullptr, 10);
  if (n == 0 || n > emu::cpu::kMaxBudget) return false;
  *out = n;
  return true;
}

// Seconds of host time: a decimal number above 0, at most a day.
bool parse_seconds(const char* v, double* out) {
  if (!v || !*v || !(std::isdigit(static_cast<unsigned char>(*v)))) return false;
  char* end = nullptr;
  double s = std::strtod(v, &end);
  if (*end || !(s > 0) || s > 86400) return false;
  *out = s;
  return true;
}

// --budget, --session-budget or --wall-limit with its value; a value out
// of range is named on standard error.
bool parse_limit(const std::string& arg, const char* v, Options* o) {
  emu::cpu::RunnerOptions& r = o->session.runner;
  if (arg == "--wall-limit") {
    if (parse_seconds(v, &r.wall_seconds)) return true;
    std::fprintf(stderr, "pcemu: --wall-limit takes seconds above 0, at most 86400, not \"%s\"\n", v ? v : "");
    return false;
  }
  if (parse_budget(v, arg == "--budget" ? &r.budget : &r.session_budget)) return true;
  std::fprintf(stderr, "pcemu: %s takes a whole number from 1 to 10^18, not \"%s\"\n", arg.c_str(), v ? v : "");
  return false;
}

bool valid_line(const char* v) {
  if (!v) return false;
  emu::cpu::CommandLine c = emu::cpu::split_command(v);
  return !c.name.empty() && !(c.name == "idle" && emu::cpu::idle_count(v) < 0);
}

// A drive option at argv[*i] (emu/pc/dos/mounts.h): 1 taken, 0 none, -1 bad.
int mount_option(int argc, char** argv, int* i, emu::MountOptions* drives) {
  struct Cursor {
    int argc, *i;
    char** argv;
  } cursor{argc, i, argv};
  auto next = [](void* c) -> const char* {
    Cursor* n = static_cast<Cursor*>(c);
    return *n->i + 1 < n->argc ? n->argv[++*n->i] : nullptr;
  };
  return emu::parse_mount_option(argv[*i], next, &cursor, drives);
}

bool append_value(const char* v, std::vector<std::string>* to) {
  if (v) to->push_back(v);
  return v != nullptr;
}

// One option at argv[*i] (with its value, which moves *i on); false when it
// is not one or its value is wrong.
bool parse_option(int argc, char** argv, int* i, Options* o) {
  std::string arg = argv[*i];
  auto value = [&]() -> const char* { return *i + 1 < argc ? argv[++*i] : nullptr; };
  struct Flag {
    const char* name;
    bool* target;
    bool value;
  };
  const Flag flags[] = {{"--json", &o->json, true},
                        {"--no-mouse", &o->machine.mouse_driver, false},
                        {"--no-mouse=null", &o->machine.null_mouse_vector, true},
                        {"--no-dpmi", &o->session.runner.dpmi, false},
                        {"--count", &o->session.count, true},
                        {"--v86", &o->session.runner.v86, true}, {"--no-vcpi", &o->session.runner.vcpi, false}};
  for (const Flag& f : flags)
    if (arg == f.name) {
      *f.target = f.value;
      return true;
    }
  if (int taken = mount_option(argc, argv, i, &o->drives)) return taken > 0;
  if (arg == "--budget" || arg == "--session-budget" || arg == "--wall-limit") return parse_limit(arg, value(), o);
  if (arg == "--keys") {
    const char* v = value();
    return v && parse_keys(v, &o->keys);
  }
  if (arg == "--time") {
    const char* v = value();
    emu::TimeOfDay t;
    if (!v || !emu::Clock::parse_time(v, &t)) return false;
    o->time = t;
    return true;
  }
  if (arg == "--input") return append_value(value(), &o->input);
  if (arg == "-c") {
    const char* v = value();
    if (!valid_line(v)) return false;
    o->lines.push_back(v);
    return true;
  }
  return false;
}

// The options, then PROGRAM [ARGS...] unless there were -c lines.
bool parse_command_line(int argc, char** argv, Options* o) {
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i)
    if (!parse_option(argc, argv, &i, o)) return false;
  if (!o->lines.empty()) return i == argc;
  if (i >= argc) return false;
  std::string line = argv[i++];
  for (; i < argc; ++i) line += std::string(" ") + argv[i];
  o->lines.push_back(line);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("pcemu %s\n", PCEMU_VERSION);
    return 0;
  }
  Options o;
  if (!parse_command_line(argc, argv, &o)) {
    usage();
    return 2;
  }
  emu::Machine machine(o.machine);
  emu::RunDrives drives(machine.dos.drives, o.drives);
  for (const std::string& v : o.drives.environment) machine.dos.environment.push_back(v);
  if (o.time) machine.clock.set_time_of_day(*o.time);
  machine.keyboard.push_text(o.keys);
  for (const std::string& step : o.input) {
    std::string error;
    if (!emu::add_input_step(machine, step, &error)) {
      std::fprintf(stderr, "pcemu: --input: %s\n", error.c_str());
      return 2;
    }
  }
  emu::RunReport report = emu::cpu::run_session(machine, o.lines, o.session, resolve);
  std::cout << (o.json ? emu::format_json(machine, report) : emu::format_text(machine, report));
  return report.aborted ? 3 : 0;
}
