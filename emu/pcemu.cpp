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
               "  PROGRAM     mouseres, zefo, or the path of an .EXE or .COM file\n"
               "  -c LINE     a line typed at the prompt: PROGRAM [ARGS...] or \"idle N\"\n"
               "  --json      print the report as one JSON object\n"
               "  --no-mouse  a PC without a mouse driver\n"
               "  --no-dpmi   no DPMI host (INT 2Fh AX=1687h finds none)\n"
               "  --count     count executed instructions\n"
               "  --budget N  instructions a program may run before it counts as a runaway\n"
               "  --keys TEXT keystrokes typed when programs read the keyboard (\\r \\n \\t \\\\ \\xHH)\n");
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

}  // namespace

int main(int argc, char** argv) {
  bool json = false;
  emu::MachineOptions machine_options;
  emu::cpu::SessionOptions options;
  std::vector<std::string> lines;
  std::string keys;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--json") {
      json = true;
    } else if (arg == "--no-mouse") {
      machine_options.mouse_driver = false;
    } else if (arg == "--no-dpmi") {
      options.runner.dpmi = false;
    } else if (arg == "--count") {
      options.count = true;
    } else if (arg == "--budget") {
      const char* v = value();
      char* end = nullptr;
      unsigned long long n = v ? std::strtoull(v, &end, 10) : 0;
      if (!v || *end || n == 0) {
        usage();
        return 2;
      }
      options.runner.budget = n;
    } else if (arg == "--keys") {
      const char* v = value();
      if (!v || !parse_keys(v, &keys)) {
        usage();
        return 2;
      }
    } else if (arg == "-c") {
      const char* v = value();
      if (!v || emu::cpu::split_command(v).name.empty() ||
          (emu::cpu::split_command(v).name == "idle" && emu::cpu::idle_count(v) < 0)) {
        usage();
        return 2;
      }
      lines.push_back(v);
    } else {
      usage();
      return 2;
    }
  }
  if (lines.empty()) {
    if (i >= argc) {
      usage();
      return 2;
    }
    std::string line = argv[i++];
    for (; i < argc; ++i) line += std::string(" ") + argv[i];
    lines.push_back(line);
  } else if (i < argc) {
    usage();
    return 2;
  }

  emu::Machine machine(machine_options);
  machine.push_text(keys);
  emu::RunReport report = emu::cpu::run_session(machine, lines, options, resolve);
  std::cout << (json ? emu::format_json(machine, report) : emu::format_text(machine, report));
  return report.aborted ? 3 : 0;
}
