// pcemu: runs DOS programs on a freshly started emulated PC, headless, and
// reports what the screen and the mouse driver ended up with.
//
//   pcemu [OPTIONS] PROGRAM [ARGS...]        one program
//   pcemu [OPTIONS] -c LINE [-c LINE ...]    lines typed at the prompt, in order
//   pcemu --interactive [OPTIONS] [-c LINE ...]   the PC live in the terminal (emu/live/live.h)
//
// A mistake on the command line (an unknown option, a bad value, a program
// file that is not there) is one line on standard error and exit code 2.
// A LINE is a program with its arguments, or "idle N" (the prompt waits for N
// more idle interrupts); after each program the waiting prompt raises one (session.h).
// Programs: mouseres (the built MOUSERES.EXE), zefo (the built ZEFO.EXE, or
// the host build of the tool while there is none), a path to an .EXE or
// .COM file, or one of the mounted drives (--drive).
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "emu/cpu/session.h"
#include "emu/pc/dos/mounts.h"
#include "emu/live/live.h"
#include "emu/live/picture.h"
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
  std::fprintf(stdout,
               "usage: pcemu [OPTIONS] PROGRAM [ARGS...]\n"
               "       pcemu [OPTIONS] -c LINE [-c LINE ...]\n"
               "       pcemu --interactive [OPTIONS] [-c LINE ...]\n"
               "       pcemu --version\n"
               "  PROGRAM     mouseres, zefo, or the path of an .EXE or .COM file\n"
               "  -c LINE     a line typed at the prompt: PROGRAM [ARGS...] or \"idle N\"\n"
               "  -i, --interactive  the PC live in this terminal, at its prompt (%s quits)\n"
               "  --png FILE  also write the final screen as a 640 x 400 PNG picture\n"
               "  --echo      show the prompt and each -c line on the screen, as typed\n"
               "  --help      this text\n"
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
               "              \"hold|release shift|ctrl|alt\", \"mouse move X Y\", \"mouse press|release|click left\"\n",
               emu::live::kQuitKeyName);
}

bool file_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// What the command line asks for.
struct Options {
  bool json = false;
  bool help = false;
  bool interactive = false;
  std::string png;
  std::string error;  // what was wrong with the command line
  bool steps = false;  // -c lines rather than one PROGRAM
  emu::MachineOptions machine;
  emu::cpu::SessionOptions session;
  std::vector<std::string> lines;
  std::string keys;
  std::optional<emu::TimeOfDay> time;
  emu::MountOptions drives;
  std::vector<std::string> input;  // --input steps, checked once the machine is there
};

// A program of the mounted drives, found as COMMAND.COM finds one: NAME.COM
// then NAME.EXE for a name without an extension, on the drive and in the
// directory the name gives (the current ones without).
std::optional<std::string> drive_program(emu::Drives& drives, const std::string& name) {
  int drive = 0;
  std::string rest;
  if (drives.split_drive(name, &drive, &rest) != 0 || rest.empty() || !drives.mounted(drive)) return std::nullopt;
  size_t dot = rest.find_last_of(".\\");
  std::string extension = dot == std::string::npos || rest[dot] != '.' ? "" : lower(rest.substr(dot));
  std::vector<std::string> candidates;
  if (extension.empty()) candidates = {rest + ".COM", rest + ".EXE"};
  if (extension == ".com" || extension == ".exe") candidates = {rest};
  for (const std::string& c : candidates) {
    emu::Located at;
    if (drives.locate(drive, c, &at) == 0 && at.exists && !at.entry.directory) return at.entry.host_path;
  }
  return std::nullopt;
}

// What a name at the prompt runs: our programs, a host path, a program of
// the mounted drives, a file the name leads to from the host's current
// directory; nothing (a bad command) for any other name.
emu::cpu::Resolver resolver(emu::Machine& m) {
  return [&m](const std::string& name) -> std::optional<emu::cpu::Program> {
    std::string n = lower(name);
    if (n == "mouseres" || n == "mouseres.exe") return emu::cpu::Program{PCEMU_MOUSERES_EXE, nullptr};
    if (n == "zefo" || n == "zefo.exe") {
      if (file_exists(PCEMU_ZEFO_EXE)) return emu::cpu::Program{PCEMU_ZEFO_EXE, nullptr};
      return emu::cpu::Program{"", [](emu::Machine& machine, const std::string& tail) {
                                 return platform::host::run_program(machine, tail, program_main);
                               }};
    }
    struct stat st;  // a host path as it is (the runner says why it cannot run it)
    bool host_path = name[0] == '/' || name[0] == '.';
    if (host_path && ::stat(name.c_str(), &st) == 0) return emu::cpu::Program{name, nullptr};
    if (std::optional<std::string> path = drive_program(m.dos.drives, name)) return emu::cpu::Program{*path, nullptr};
    if (!host_path && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return emu::cpu::Program{name, nullptr};
    return std::nullopt;
  };
}

// Program files the user named that are not there, found before anything
// runs: every PROGRAM, and the host paths ("/...", "./...") of -c lines (a
// bare name that is no program is a bad command on the emulated screen).
bool check_programs(const Options& o, const emu::cpu::Resolver& resolve, std::string* error) {
  for (const std::string& line : o.lines) {
    emu::cpu::CommandLine c = emu::cpu::split_command(line);
    bool host_path = !c.name.empty() && (c.name[0] == '/' || c.name[0] == '.');
    if (emu::cpu::idle_count(line) >= 0 || c.name.empty() || (o.steps && !host_path)) continue;
    struct stat st;
    if (host_path ? ::stat(c.name.c_str(), &st) == 0 : resolve(c.name).has_value()) continue;
    ::stat(c.name.c_str(), &st);
    *error = "cannot read " + c.name + ": " + std::strerror(errno);
    return false;
  }
  return true;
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
    o->error = "--wall-limit takes seconds above 0, at most 86400, not \"" + std::string(v ? v : "") + "\"";
    return false;
  }
  if (parse_budget(v, arg == "--budget" ? &r.budget : &r.session_budget)) return true;
  o->error = arg + " takes a whole number from 1 to 10^18, not \"" + (v ? v : "") + "\"";
  return false;
}

// A -c line: something to type, and an idle step with its count.
bool add_line(const char* v, Options* o) {
  emu::cpu::CommandLine c = emu::cpu::split_command(v);
  if (c.name.empty()) {
    o->error = "-c needs a command line, a program with its arguments or \"idle N\"";
    return false;
  }
  if (lower(c.name) == "idle" && emu::cpu::idle_count(v) < 0) {
    o->error = "idle needs a count from 0 to 999999, not \"" + std::string(v) + "\"";
    return false;
  }
  o->lines.push_back(v);
  o->steps = true;
  return true;
}

// What a drive option's value must be, for the error that names it.
std::string mount_value_wanted(const std::string& option) {
  if (option == "--drive") return "L=DIR: a drive letter and a folder that exists";
  if (option == "--label") return "L=TEXT: a drive letter and at most 11 characters";
  if (option == "--set") return "NAME=VALUE";
  if (option == "--refuse-drive") return "a drive letter";
  if (option == "--unlistable") return "a DOS path such as C:\\DIR";
  return "a whole number";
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

// The value an option takes; names the option when it is missing.
const char* option_value(int argc, char** argv, int* i, Options* o) {
  if (*i + 1 < argc) return argv[++*i];
  o->error = std::string(argv[*i]) + " needs a value";
  return nullptr;
}

bool parse_valued(const std::string& arg, const char* v, Options* o) {
  if (arg == "--budget" || arg == "--session-budget" || arg == "--wall-limit") return parse_limit(arg, v, o);
  if (arg == "--keys") {
    if (parse_keys(v, &o->keys)) return true;
    o->error = "--keys takes text with the escapes \\r \\n \\t \\\\ \\xHH, not \"" + std::string(v) + "\"";
    return false;
  }
  if (arg == "--time") {
    emu::TimeOfDay t;
    if (emu::Clock::parse_time(v, &t)) return o->time = t, true;
    o->error = "--time takes HH:MM:SS.CC, not \"" + std::string(v) + "\"";
    return false;
  }
  if (arg == "--input") o->input.push_back(v);
  if (arg == "--png") o->png = v;
  return arg == "-c" ? add_line(v, o) : true;
}

// One option at argv[*i] (with its value, which moves *i on); false, with
// o->error, when it is not one or its value is wrong.
bool parse_option(int argc, char** argv, int* i, Options* o) {
  std::string arg = argv[*i];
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
                        {"--echo", &o->session.echo, true},
                        {"--help", &o->help, true},
                        {"-i", &o->interactive, true},
                        {"--interactive", &o->interactive, true},
                        {"--v86", &o->session.runner.v86, true},
                        {"--no-vcpi", &o->session.runner.vcpi, false}};
  for (const Flag& f : flags)
    if (arg == f.name) {
      *f.target = f.value;
      return true;
    }
  if (int taken = mount_option(argc, argv, i, &o->drives)) {
    if (taken < 0) o->error = arg + " takes " + mount_value_wanted(arg) + (argv[*i] != arg ? ", not \"" + std::string(argv[*i]) + "\"" : "");
    return taken > 0;
  }
  const char* const valued[] = {"--budget", "--session-budget", "--wall-limit", "--keys", "--time", "--input", "--png", "-c"};
  for (const char* name : valued)
    if (arg == name) {
      const char* v = option_value(argc, argv, i, o);
      return v && parse_valued(arg, v, o);
    }
  o->error = "unknown option '" + arg + "'";
  return false;
}

// The options, then PROGRAM [ARGS...] unless there were -c lines.
bool parse_command_line(int argc, char** argv, Options* o) {
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i)
    if (!parse_option(argc, argv, &i, o)) return false;
  if (o->help) return true;
  if (!o->lines.empty() && i < argc) o->error = "give a PROGRAM or -c lines, not both ('" + std::string(argv[i]) + "')";
  if (!o->lines.empty()) return i == argc;
  if (i >= argc && o->interactive) return true;
  if (i >= argc) o->error = "nothing to run: give a PROGRAM or -c lines";
  if (i >= argc) return false;
  std::string line = argv[i++];
  for (; i < argc; ++i) line += std::string(" ") + argv[i];
  o->lines.push_back(line);
  return true;
}

// A mistake of the person at the keyboard: one line that names it.
int refuse(const std::string& error) {
  std::fprintf(stderr, "pcemu: %s (pcemu --help lists the options)\n", error.c_str());
  return 2;
}

// The machine as the options set it up; false, with *error, for a bad --input step.
bool prepare(emu::Machine& machine, const Options& o, std::string* error) {
  if (o.time) machine.clock.set_time_of_day(*o.time);
  machine.keyboard.push_text(o.keys);
  for (const std::string& step : o.input)
    if (!emu::add_input_step(machine, step, error)) {
      *error = "--input: " + *error;
      return false;
    }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("pcemu %s\n", PCEMU_VERSION);
    return 0;
  }
  Options o;
  if (!parse_command_line(argc, argv, &o)) return refuse(o.error);
  if (o.help) return usage(), 0;
  std::string error;
  emu::Machine machine(o.machine);
  emu::RunDrives drives(machine.dos.drives, o.drives);
  for (const std::string& v : o.drives.environment) machine.dos.environment.push_back(v);
  emu::cpu::Resolver resolve = resolver(machine);
  if (!check_programs(o, resolve, &error) || !prepare(machine, o, &error)) return refuse(error);
  int status = 0;
  if (o.interactive) {
    status = emu::live::run_live(machine, o.lines, o.session, resolve, &error);
    if (status == 2) return refuse(error);
  } else {
    emu::RunReport report = emu::cpu::run_session(machine, o.lines, o.session, resolve);
    std::cout << (o.json ? emu::format_json(machine, report) : emu::format_text(machine, report));
    status = report.aborted ? 3 : 0;
  }
  if (!o.png.empty() && !emu::live::write_png(machine, o.png, &error)) return refuse(error);
  return status;
}
