// The PC live in the user's terminal: its screen drawn as it changes, a
// DOS-like prompt on it, the terminal's keys and mouse as the PC's.
//
// The prompt ("C:\>", the current drive and directory) is the one pcemu's
// -c lines go through (emu/cpu/session.h): it runs our programs by name and
// the .EXE/.COM files of the mounted drives, and an unknown name says so on
// the screen. It reads a line as DOS's buffered input does: characters are
// echoed, Backspace takes one back, Esc drops the line (Ctrl-C too, on a
// new line after "^C"), Enter runs it; at
// most kMaxLine characters. While it waits for keys it raises the DOS idle
// interrupt (INT 28h) every kIdleMs of host time, and once as it comes
// back after a program, as DOS does, so a resident program on INT 28h
// (MOUSERES) acts at the prompt. Lines given with -c are typed first.
//
// The mouse of the terminal moves the PC's (live/mouse_feed.h); its keys
// reach INT 16h as a keyboard gives them (live/term_input.h), at the prompt
// and to programs that read the keyboard (a read waits for the next key,
// the screen drawn first). Ctrl-] (kQuitKeyName) quits at once. The session
// also ends at the end of input and when a program is aborted (a guest
// fault, a runaway): the terminal is restored first, then the reason is
// printed on standard error.
//
// Returns pcemu's exit status: 0 quit or end of input, 3 aborted (the
// reason printed), 2 no terminal to run in (the reason in *error).
#pragma once

#include <string>
#include <vector>

#include "emu/cpu/session.h"
#include "emu/live/term_input.h"

namespace emu::live {

constexpr int kIdleMs = 55;   // about one timer tick
constexpr size_t kMaxLine = 126;
constexpr int kLookMs = 10;   // a polling program looks at the terminal at most this often

int run_live(Machine& machine, const std::vector<std::string>& lines, const cpu::SessionOptions& options,
             const cpu::Resolver& resolve, std::string* error);

}  // namespace emu::live
