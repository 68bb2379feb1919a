// What the unit tests share: ShortString to and from std::string, and
// register-level calls into the emulated PC with rows of cases (registers
// and memory in; registers, flags and memory out), each row named so that
// a failure says which.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "emu/pc/machine.h"
#include "kumel32/shortstring.h"

namespace test_support {

inline std::string str(const kumel32::ShortString& s) {
  return std::string(reinterpret_cast<const char*>(s.data()), s.length());
}
inline kumel32::ShortString bytes(const std::string& s) { return kumel32::ShortString(s.data(), s.size()); }

// The registers of a request; the rest 0.
inline emu::Regs regs(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t ds = 0,
                      uint16_t es = 0) {
  emu::Regs r{};
  r.eax = ax;
  r.ebx = bx;
  r.ecx = cx;
  r.edx = dx;
  r.ds = ds;
  r.es = es;
  return r;
}

// INT `vector` with `r`: the registers it leaves.
inline emu::Regs call(emu::Machine& m, uint8_t vector, emu::Regs r) {
  m.interrupt(vector, r);
  return r;
}

// A screen row (from 1) without its trailing blanks.
inline std::string row_text(const emu::Machine& m, int row) {
  std::string s = m.video.screen_line(row);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

// What a row expects after its call; what it does not name is not checked.
class Expect {
 public:
  Expect& ax(uint16_t v) { return set(ax_, v); }
  Expect& bx(uint16_t v) { return set(bx_, v); }
  Expect& cx(uint16_t v) { return set(cx_, v); }
  Expect& dx(uint16_t v) { return set(dx_, v); }
  Expect& al(uint8_t v) { return set(al_, v); }
  Expect& carry(bool v) { return set(carry_, v); }
  Expect& zero(bool v) { return set(zero_, v); }
  Expect& word(uint32_t at, uint16_t v) { words_.push_back({at, v}); return *this; }
  Expect& byte(uint32_t at, uint8_t v) { bytes_.push_back({at, v}); return *this; }
  Expect& note(const std::string& text) { return set(note_, text); }
  // The call ends the run (emu::RunAborted).
  Expect& aborts() { return set(aborts_, true); }

  bool aborting() const { return aborts_.value_or(false); }
  void check(const emu::Machine& m, const emu::Regs& r) const {
    expect(ax_, r.ax(), "AX");
    expect(bx_, r.bx(), "BX");
    expect(cx_, r.cx(), "CX");
    expect(dx_, r.dx(), "DX");
    expect(al_, r.al(), "AL");
    expect(carry_, r.carry(), "CF");
    expect(zero_, r.zero(), "ZF");
    for (const auto& w : words_) EXPECT_EQ(m.memory.read16(w.first), w.second) << "word at " << std::hex << w.first;
    for (const auto& b : bytes_) EXPECT_EQ(m.memory.read8(b.first), b.second) << "byte at " << std::hex << b.first;
    if (note_) {
      EXPECT_EQ(m.notes(), std::vector<std::string>{*note_});
    }
  }

 private:
  template <typename T, typename V>
  static void expect(const std::optional<T>& want, V got, const char* what) {
    if (want) {
      EXPECT_EQ(got, *want) << what;
    }
  }
  template <typename T, typename V>
  Expect& set(std::optional<T>& field, V v) {
    field = T(v);
    return *this;
  }
  std::optional<uint16_t> ax_, bx_, cx_, dx_;
  std::optional<uint8_t> al_;
  std::optional<bool> carry_, zero_, aborts_;
  std::optional<std::string> note_;
  std::vector<std::pair<uint32_t, uint16_t>> words_;
  std::vector<std::pair<uint32_t, uint8_t>> bytes_;
};

// One case of a service: the machine as the row sets it up, the registers
// of the call, what comes out.
struct ServiceRow {
  const char* name;
  std::function<void(emu::Machine&)> given;
  emu::Regs in;
  Expect out;
};

// Each row on a fresh machine: given, INT `vector` with its registers, checks.
inline void run_rows(uint8_t vector, const std::vector<ServiceRow>& rows) {
  for (const ServiceRow& row : rows) {
    SCOPED_TRACE(row.name);
    emu::Machine m;
    if (row.given) row.given(m);
    emu::Regs r = row.in;
    if (row.out.aborting()) {
      EXPECT_THROW(m.interrupt(vector, r), emu::RunAborted);
      continue;
    }
    m.interrupt(vector, r);
    row.out.check(m, r);
  }
}

}  // namespace test_support
