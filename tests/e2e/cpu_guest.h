// What the CPU runner's end-to-end tests share: our guest programs, a
// machine with a runner on it, and the text of its screen.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "emu/cpu/runner.h"
#include "emu/cpu/session.h"
#include "emu/pc/machine.h"

namespace cpu_test {

inline std::string guest(const std::string& name) { return std::string(CPU_GUEST_DIR) + "/" + name; }

// Programs at the prompt: our guests by their names (DISPATCH, IDLE, ...).
inline std::optional<emu::cpu::Program> resolve(const std::string& name) {
  return emu::cpu::Program{guest(name + ".COM"), nullptr};
}

inline std::string row(const emu::Machine& m, int r) {
  std::string s = m.video.screen_line(r);
  size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? "" : s.substr(0, end + 1);
}

inline std::vector<std::string> rows(const emu::Machine& m) {
  std::vector<std::string> out;
  for (int r = 1; r <= emu::kRows; ++r) out.push_back(row(m, r));
  return out;
}

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// True when no block of the arena has an owner.
inline bool all_free(const emu::Machine& m) {
  for (const emu::MemoryBlock& b : m.dos.memory_blocks())
    if (b.owner) return false;
  return true;
}

}  // namespace cpu_test
