// What the tests that run our DOS binaries share, in pcemu (tests/e2e) and
// in DOSBox (tests/dosbox): starting a host program and reading its output,
// a small reader for pcemu's JSON report, one sequence of DOS commands run in
// either machine, and the report lines of the guest helper IDLECHK.COM
// (tests/dosbox/idlecheck.asm).
//
// Paths come from the build as macros (absolute host paths): KUMEL_PCEMU
// always; for the DOSBox part KUMEL_RUN_DOSBOX (run_dosbox.sh),
// KUMEL_DOSBOX_ROOT (the build tree, mounted as D:) and KUMEL_DOSBOX_SCRATCH
// (where each run gets a fresh folder, mounted as C:).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace dos_test {

// ---------------------------------------------------------------------------
// Files and processes.

// The whole file, bytes as they are; empty when it cannot be read.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct ProcessResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;  // standard output; standard error goes to ours
};

// Runs argv[0] (searched in PATH) with the arguments, no shell in between.
inline ProcessResult run_process(const std::vector<std::string>& argv) {
  ProcessResult result;
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) result.out.append(buf, size_t(n));
  close(fds[0]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return result;
}

// ---------------------------------------------------------------------------
// JSON, as much as pcemu's report needs: objects, arrays, strings (with \u
// escapes of the Basic Multilingual Plane), numbers, true, false, null.

struct Json {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<Json> array;
  std::vector<std::pair<std::string, Json>> object;

  bool has(const std::string& key) const {
    for (const auto& member : object)
      if (member.first == key) return true;
    return false;
  }
  // A missing key or index is a broken report: it throws, and the test fails
  // naming it.
  const Json& operator[](const std::string& key) const {
    for (const auto& member : object)
      if (member.first == key) return member.second;
    throw std::runtime_error("JSON: no member '" + key + "'");
  }
  const Json& operator[](size_t i) const {
    if (i >= array.size()) throw std::runtime_error("JSON: index out of range");
    return array[i];
  }
  size_t size() const { return kind == Kind::kObject ? object.size() : array.size(); }
  int as_int() const { return int(number); }
};

class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : s_(text) {}
  Json document() {
    Json v = value();
    blanks();
    if (i_ != s_.size()) fail("text after the value");
    return v;
  }

 private:
  [[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(i_));
  }
  void blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
  }
  bool eat(char c) {
    blanks();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  void expect(char c) {
    if (!eat(c)) fail(std::string("expected '") + c + "'");
  }
  bool word(const char* w) {
    size_t n = std::char_traits<char>::length(w);
    if (s_.compare(i_, n, w) != 0) return false;
    i_ += n;
    return true;
  }
  static void put_utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }
  std::string text() {
    expect('"');
    std::string out;
    while (true) {
      if (i_ >= s_.size()) fail("unterminated string");
      char c = s_[i_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= s_.size()) fail("unterminated escape");
      char e = s_[i_++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          if (i_ + 4 > s_.size()) fail("short \\u escape");
          put_utf8(out, unsigned(std::stoul(s_.substr(i_, 4), nullptr, 16)));
          i_ += 4;
          break;
        }
        default: out += e;  // \" \\ \/
      }
    }
  }
  Json value() {
    blanks();
    if (i_ >= s_.size()) fail("value expected");
    Json v;
    char c = s_[i_];
    if (c == '{') {
      v.kind = Json::Kind::kObject;
      ++i_;
      if (eat('}')) return v;
      do {
        blanks();
        std::string key = text();
        expect(':');
        v.object.emplace_back(key, value());
      } while (eat(','));
      expect('}');
    } else if (c == '[') {
      v.kind = Json::Kind::kArray;
      ++i_;
      if (eat(']')) return v;
      do v.array.push_back(value());
      while (eat(','));
      expect(']');
    } else if (c == '"') {
      v.kind = Json::Kind::kString;
      v.string = text();
    } else if (word("true")) {
      v.kind = Json::Kind::kBool;
      v.boolean = true;
    } else if (word("false")) {
      v.kind = Json::Kind::kBool;
    } else if (word("null")) {
    } else {
      size_t used = 0;
      v.kind = Json::Kind::kNumber;
      try {
        v.number = std::stod(s_.substr(i_, 32), &used);
      } catch (const std::exception&) {
        fail("bad value");
      }
      i_ += used;
    }
    return v;
  }

  const std::string& s_;
  size_t i_ = 0;
};

inline Json parse_json(const std::string& text) { return JsonReader(text).document(); }

// ---------------------------------------------------------------------------
// pcemu.

struct PcemuRun {
  int status = -1;  // pcemu's own exit status (0: the run was reported)
  std::string raw;  // its JSON, for failure messages
  Json report;
};

// Runs the steps (programs with their arguments, or "idle N") in one
// emulated PC, as typed at its prompt, and reads the JSON report.
inline PcemuRun run_pcemu(const std::vector<std::string>& steps, bool mouse_driver = true) {
  std::vector<std::string> argv{KUMEL_PCEMU, "--json"};
  if (!mouse_driver) argv.push_back("--no-mouse");
  for (const std::string& step : steps) {
    argv.push_back("-c");
    argv.push_back(step);
  }
  ProcessResult p = run_process(argv);
  PcemuRun run;
  run.status = p.status;
  run.raw = p.out;
  if (p.status == 0) run.report = parse_json(p.out);
  return run;
}

inline std::vector<std::string> screen_rows(const Json& report) {
  std::vector<std::string> rows;
  for (const Json& row : report["screen"].array) rows.push_back(row.string);
  return rows;
}

// The driver requests made during step `step` (the index into `runs`).
inline std::vector<const Json*> calls_in_step(const Json& report, int step) {
  std::vector<const Json*> calls;
  for (const Json& call : report["mouse"]["calls"].array)
    if (call["step"].as_int() == step) calls.push_back(&call);
  return calls;
}

// ---------------------------------------------------------------------------
// One sequence of DOS commands, for pcemu and for DOSBox alike.

struct DosStep {
  std::string program;  // host path of the .COM or .EXE; empty: `args` is a
                        // plain batch line (CLS, ECHO), DOSBox only
  std::string args;     // command tail, may be empty
};

// pcemu's -c lines for the steps.
inline std::vector<std::string> pcemu_commands(const std::vector<DosStep>& steps) {
  std::vector<std::string> commands;
  for (const DosStep& step : steps)
    if (!step.program.empty()) commands.push_back(step.program + (step.args.empty() ? "" : " " + step.args));
  return commands;
}

#ifdef KUMEL_RUN_DOSBOX
// A host path inside the build tree as DOSBox sees it on D:.
inline std::string dos_path(const std::string& host_path) {
  std::string root = KUMEL_DOSBOX_ROOT;
  if (host_path.compare(0, root.size(), root) != 0)
    throw std::runtime_error(host_path + " is not inside the build tree " + root);
  std::string dos = "D:";
  for (char c : host_path.substr(root.size())) dos += c == '/' ? '\\' : char(std::toupper((unsigned char)c));
  return dos;
}

struct DosboxSession {
  int status = -1;                   // run_dosbox.sh's exit status (124: timed out)
  std::string scratch;               // host folder that was C:
  std::vector<std::string> outputs;  // standard output of each step
  std::vector<int> exit_codes;       // 0, or 1 for any non-zero code; -1 unknown
                                     // (and for plain batch lines)
  std::string log;                   // DOSBox's console output
};

// Runs the steps in one DOSBox session, in a fresh scratch folder `name`:
// each step's standard output is redirected into C:\OUTn.TXT and its exit
// code recorded through IF ERRORLEVEL into C:\ELn.TXT. `extra` lines are
// appended to the batch file (a screen dump, say).
inline DosboxSession run_in_dosbox(const std::string& name, const std::vector<DosStep>& steps,
                                   const std::vector<std::string>& extra = {}, int timeout_s = 60) {
  namespace fs = std::filesystem;
  DosboxSession session;
  session.scratch = std::string(KUMEL_DOSBOX_SCRATCH) + "/" + name;
  fs::remove_all(session.scratch);
  fs::create_directories(session.scratch);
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
  std::string batch_path = session.scratch + ".bat";
  {
    std::ofstream out(batch_path, std::ios::binary);
    out << batch;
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
#endif  // KUMEL_RUN_DOSBOX

// ---------------------------------------------------------------------------
// IDLECHK.COM's report: lines "idlecheck: key=value ...". A check prints two
// lines, the first opening with vec28=; each check becomes one record.

using IdleCheck = std::map<std::string, std::string>;

inline std::vector<IdleCheck> idle_checks(const std::vector<std::string>& lines) {
  static const std::string kPrefix = "idlecheck:";
  std::vector<IdleCheck> checks;
  for (const std::string& line : lines) {
    size_t at = line.find(kPrefix);
    if (at == std::string::npos) continue;
    std::istringstream words(line.substr(at + kPrefix.size()));
    std::string word;
    while (words >> word) {
      size_t eq = word.find('=');
      if (eq == std::string::npos) continue;  // "hooked", "mouse unplugged"
      std::string key = word.substr(0, eq);
      if (key == "vec28" || checks.empty()) checks.emplace_back();
      checks.back()[key] = word.substr(eq + 1);
    }
  }
  return checks;
}

inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The fields of a check that do not depend on the machine (free memory does:
// every DOS has its own amount).
inline IdleCheck portable(IdleCheck check) {
  check.erase("free");
  return check;
}

inline std::string describe(const IdleCheck& check) {
  std::string s;
  for (const auto& kv : check) s += (s.empty() ? "" : " ") + kv.first + "=" + kv.second;
  return s;
}

}  // namespace dos_test
