#include "emu/live/live.h"

#include <chrono>
#include <cstdio>
#include <deque>

#include "emu/live/mouse_feed.h"
#include "emu/live/painter.h"
#include "emu/live/terminal.h"
#include "emu/pc/machine.h"

namespace emu::live {
namespace {

class Live {
 public:
  Live(Machine& m, const cpu::SessionOptions& o, const cpu::Resolver& r) : m_(m), prompt_(m, o, r) {}

  int run(const std::vector<std::string>& lines, std::string* error) {
    if (!terminal_.open(kColumns, kRows, error)) return 2;
    m_.keyboard.set_source([this](bool wait) { return program_input(wait); });
    for (const std::string& line : lines) {
      if (stopped()) break;
      prompt_.show(line + "\r\n");
      execute(line);
    }
    while (!stopped()) {
      prompt_.show("");
      if (read_line()) execute(line_);
    }
    m_.keyboard.set_source(nullptr);
    terminal_.close();
    if (!aborted_ || done_) return 0;  // quit while a program waited for a key: no fault
    std::fprintf(stderr, "pcemu: %s\n", aborted_->c_str());
    return 3;
  }

 private:
  bool stopped() const { return done_ || aborted_.has_value(); }
  void paint() { terminal_.write(painter_.update(m_)); }

  // One line typed at the prompt; after a program, one idle interrupt.
  void execute(const std::string& line) {
    if (line.find_first_not_of(" \t") == std::string::npos) return;
    m_.step = step_;
    StepResult step{line, 0, 0, std::nullopt};
    in_program_ = true;
    aborted_ = prompt_.run_line(line, &step);
    in_program_ = false;
    ++step_;
    if (!aborted_ && cpu::idle_count(line) < 0) wait_idle();
  }

  // The prompt waits: requests made meanwhile carry the step before, as
  // with -c lines.
  void wait_idle() {
    int before = step_ > 0 ? step_ - 1 : 0;
    m_.step = before;
    cpu::RunResult r = prompt_.wait(1);
    if (r.aborted) aborted_ = "at the prompt after step " + std::to_string(before) + ": " + *r.aborted;
  }

  // Waits for keys, raising INT 28h meanwhile at the prompt, and gives
  // them to `on` in order until it returns true (the wait is over: true) or
  // the session ends (false). Keys typed after that wait for the next one.
  template <typename Handler>
  bool wait_for(Handler on) {
    for (;;) {
      for (; !typed_.empty() && !stopped(); typed_.pop_front())
        if (on(typed_.front())) return typed_.pop_front(), true;
      if (stopped()) return false;
      paint();
      std::optional<std::string> bytes = terminal_.read(kIdleMs);
      if (!bytes) done_ = true;
      else if (!bytes->empty()) take(*bytes);
      else if (!in_program_) wait_idle();  // DOS raises it itself for a program that waits
    }
  }

  // What the terminal sent: keys queued, the mouse moved, the quit key seen.
  void take(const std::string& bytes) {
    for (const TermEvent& e : decode_terminal(bytes))
      if (e.kind == TermEvent::Kind::kQuit) done_ = true;
      else if (e.kind == TermEvent::Kind::kMouse) mouse_event(e);
      else typed_.push_back(e.key);
  }

  void mouse_event(const TermEvent& e) {
    mouse_.pointer_at(m_.mouse, e.column, e.row);
    mouse_.button(m_.mouse, e.button, e.pressed);
  }

  // Keys for a program that reads the keyboard: a read waits for one, a
  // status request looks now and then (every kLookMs of host time).
  bool program_input(bool wait) {
    if (wait) return wait_for([this](uint16_t key) { return m_.keyboard.push_key(key), true; });
    auto now = std::chrono::steady_clock::now();
    if (now - last_look_ >= std::chrono::milliseconds(kLookMs) && !stopped()) {
      last_look_ = now;
      paint();
      std::optional<std::string> bytes = terminal_.read(0);
      if (!bytes) done_ = true;
      else take(*bytes);
    }
    for (; !typed_.empty(); typed_.pop_front()) m_.keyboard.push_key(typed_.front());
    return !done_;
  }

  bool read_line() {
    line_.clear();
    return wait_for([this](uint16_t key) { return edit(key); });
  }

  // One key of the line being typed; true at Enter.
  bool edit(uint16_t key) {
    uint8_t c = uint8_t(key);
    if (c == '\r') return prompt_.type("\r\n"), true;
    if (c == 3) return line_.clear(), prompt_.type("^C\r\n"), true;  // Ctrl-C: the line is dropped
    if (c == 8 && !line_.empty()) line_.pop_back(), prompt_.type("\b \b");
    if (c == 27)
      for (; !line_.empty(); line_.pop_back()) prompt_.type("\b \b");
    if (c >= 0x20 && line_.size() < kMaxLine) line_.push_back(char(c)), prompt_.type(std::string(1, char(c)));
    return false;
  }

  Machine& m_;
  cpu::Prompt prompt_;
  Terminal terminal_;
  Painter painter_;
  MouseFeed mouse_;
  std::string line_;
  std::deque<uint16_t> typed_;  // keys that came before anyone asked
  int step_ = 0;
  bool done_ = false;
  bool in_program_ = false;
  std::chrono::steady_clock::time_point last_look_{};
  std::optional<std::string> aborted_;
};

}  // namespace

int run_live(Machine& machine, const std::vector<std::string>& lines, const cpu::SessionOptions& options,
             const cpu::Resolver& resolve, std::string* error) {
  Live live(machine, options, resolve);
  return live.run(lines, error);
}

}  // namespace emu::live
