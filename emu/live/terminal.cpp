/*
 * Puts the user's tty into raw mode for the live PC and moves bytes to and from it. What is needed
 * to undo this sits in file-level variables, not in Terminal, because a signal handler gets no
 * object. close() and on_signal() both restore through give_back(), and g_taken makes sure that
 * only the first of them does the work.
 */
#include "emu/live/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace emu::live {
namespace {

// Alternate screen, no autowrap, mouse buttons and motion in SGR form.
constexpr char kEnter[] = "\x1b[?1049h\x1b[?7l\x1b[?1003h\x1b[?1006h\x1b[2J";
// The reverse, in the other order, and the cursor shown.
constexpr char kLeave[] = "\x1b[?1006l\x1b[?1003l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// Where a signal handler finds what to give back: only async-signal-safe
// calls use them.
struct termios g_saved;
volatile sig_atomic_t g_taken = 0;
const int kSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Loops because write() may take only part of the bytes. An interrupted call is repeated; on
// another error the rest is dropped without a report.
void write_all(const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(STDOUT_FILENO, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= size_t(w);
  }
}

void give_back() {
  if (!g_taken) return;
  g_taken = 0;
  write_all(kLeave, sizeof kLeave - 1);
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
}

// The signal is blocked while its own handler runs, so the raised one stays pending and takes the
// default action once this returns.
void on_signal(int sig) {
  give_back();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void set_handlers(void (*handler)(int)) {
  for (int sig : kSignals) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    ::sigaction(sig, &sa, nullptr);
  }
}

bool big_enough(int columns, int rows, std::string* error) {
  struct winsize ws {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) return true;  // size unknown: try
  if (ws.ws_col >= columns && ws.ws_row >= rows) return true;
  *error = "--interactive needs a terminal of at least " + std::to_string(columns) + " x " + std::to_string(rows) +
           " (this one is " + std::to_string(ws.ws_col) + " x " + std::to_string(ws.ws_row) + ")";
  return false;
}

}  // namespace

bool Terminal::open(int columns, int rows, std::string* error) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO) || ::tcgetattr(STDIN_FILENO, &g_saved) != 0) {
    *error = "--interactive needs a terminal on standard input and output";
    return false;
  }
  // Checked before anything is changed, so a refused terminal needs no restoring.
  if (!big_enough(columns, rows, error)) return false;
  struct termios raw = g_saved;
  ::cfmakeraw(&raw);
  // g_saved is filled by now, and the handlers and g_taken are in place before raw mode starts, so
  // a signal from there on finds the settings to put back.
  set_handlers(on_signal);
  g_taken = 1;
  open_ = true;
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
  write(kEnter);
  return true;
}

void Terminal::close() {
  if (!open_) return;
  open_ = false;
  give_back();
  set_handlers(SIG_DFL);
}

void Terminal::write(const std::string& bytes) { write_all(bytes.data(), bytes.size()); }

std::optional<std::string> Terminal::read(int timeout_ms) {
  struct pollfd p {STDIN_FILENO, POLLIN, 0};
  int ready = ::poll(&p, 1, timeout_ms);
  // An empty string means try again; only a failed or zero-length read below gives nullopt, which
  // ends the input.
  if (ready <= 0) return std::string();  // nothing yet (or a signal came between)
  char buffer[512];
  ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return std::string();
  if (n <= 0) return std::nullopt;
  return std::string(buffer, size_t(n));
}

}  // namespace emu::live
