// The terminal a live PC runs in: the user's tty in raw mode, on its
// alternate screen, with xterm mouse reporting (SGR form, every motion).
//
// Whatever way the program leaves, the terminal is given back as it was:
// close() or the destructor (quit, end of input, a guest fault: the caller
// returns through them), and a handler for SIGTERM, SIGHUP, SIGINT, SIGQUIT,
// SIGPIPE and the crash signals that restores it before the signal's own
// action goes on. Keys that would raise signals (Ctrl-C, Ctrl-Z, Ctrl-\)
// arrive as bytes, for the PC: raw mode turns them off.
#pragma once

#include <optional>
#include <string>

namespace emu::live {

class Terminal {
 public:
  Terminal() = default;
  ~Terminal() { close(); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Takes over standard input and output; false, with the reason, when
  // they are not a terminal or it is smaller than `columns` x `rows`.
  bool open(int columns, int rows, std::string* error);
  void close();

  void write(const std::string& bytes);
  // What was typed, waiting at most `timeout_ms`: "" when nothing came,
  // nothing at all at the end of input.
  std::optional<std::string> read(int timeout_ms);

 private:
  bool open_ = false;
};

}  // namespace emu::live
