#include "emu/live/live.h"

#include <cstdio>

#include "emu/live/mouse_feed.h"
#include "emu/live/painter.h"
#include "emu/live/terminal.h"
#include "emu/pc/machine.h"

namespace emu::live {
namespace {

class Live {
 public:
  Live(Machine& m, const cpu::SessionOptions& o, const cpu::Resolver& r) : m_(m), prompt_(m, o, r) {}

  int run(const std::vector<std::string>& lines) {
    std::string error;
    if (!terminal_.open(kColumns, kRows, &error)) {
      std::fprintf(stderr, "pcemu: %s\n", error.c_str());
      return 2;
    }
    for (const std::string& line : lines) {
      if (stopped()) break;
      show_prompt();
      type(line + "\r\n");
      execute(line);
    }
    while (!stopped()) {
      show_prompt();
      if (read_line()) execute(line_);
    }
    terminal_.close();
    if (!aborted_) return 0;
    std::fprintf(stderr, "pcemu: %s\n", aborted_->c_str());
    return 3;
  }

 private:
  bool stopped() const { return done_ || aborted_.has_value(); }
  void type(const std::string& text) {
    for (char c : text) m_.video.teletype(uint8_t(c));
  }
  void paint() { terminal_.write(painter_.update(m_)); }

  void show_prompt() {
    if (m_.video.cursor_column() != 1) type("\r\n");
    const Drives& d = m_.dos.drives;
    type(std::string(1, char('A' + d.current())) + ":" + d.current_directory(d.current()) + ">");
  }

  // One line typed at the prompt; after a program, one idle interrupt.
  void execute(const std::string& line) {
    if (line.find_first_not_of(" \t") == std::string::npos) return;
    m_.step = step_;
    StepResult step{line, 0, 0, std::nullopt};
    aborted_ = prompt_.run_line(line, &step);
    if (!aborted_ && cpu::idle_count(line) < 0) wait_idle();
    ++step_;
  }

  void wait_idle() {
    m_.step = step_;
    cpu::RunResult r = prompt_.wait(1);
    if (r.aborted) aborted_ = "at the prompt after step " + std::to_string(step_) + ": " + *r.aborted;
  }

  // Waits for the terminal, raising INT 28h meanwhile; false when the
  // session ends. Events are handled by `on`, which returns true to stop.
  template <typename Handler>
  bool wait_for(Handler on) {
    while (!stopped()) {
      paint();
      std::optional<std::string> bytes = terminal_.read(kIdleMs);
      if (!bytes) return done_ = true, false;
      if (bytes->empty()) {
        wait_idle();
        continue;
      }
      for (const TermEvent& e : decode_terminal(*bytes))
        if (e.kind == TermEvent::Kind::kQuit) return done_ = true, false;
        else if (e.kind == TermEvent::Kind::kMouse) mouse_event(e);
        else if (on(e.key)) return true;
    }
    return false;
  }

  void mouse_event(const TermEvent& e) {
    mouse_.pointer_at(m_.mouse, e.column, e.row);
    mouse_.button(m_.mouse, e.button, e.pressed);
  }

  bool read_line() {
    line_.clear();
    return wait_for([this](uint16_t key) { return edit(key); });
  }

  // One key of the line being typed; true at Enter.
  bool edit(uint16_t key) {
    uint8_t c = uint8_t(key);
    if (c == '\r') return type("\r\n"), true;
    if (c == 8 && !line_.empty()) line_.pop_back(), type("\b \b");
    if (c == 27)
      for (; !line_.empty(); line_.pop_back()) type("\b \b");
    if (c >= 0x20 && line_.size() < kMaxLine) line_.push_back(char(c)), type(std::string(1, char(c)));
    return false;
  }

  Machine& m_;
  cpu::Prompt prompt_;
  Terminal terminal_;
  Painter painter_;
  MouseFeed mouse_;
  std::string line_;
  int step_ = 0;
  bool done_ = false;
  std::optional<std::string> aborted_;
};

}  // namespace

int run_live(Machine& machine, const std::vector<std::string>& lines, const cpu::SessionOptions& options,
             const cpu::Resolver& resolve) {
  Live live(machine, options, resolve);
  return live.run(lines);
}

}  // namespace emu::live
