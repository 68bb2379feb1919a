// The searches on the inputs that make them work hardest, for callgrind:
// each call runs between a zeroing of the counts and a dump named after its
// case ("ROUTINE|family|m"), so one run of
//   valgrind --tool=callgrind --collect-atstart=no kumel32_heaviest_dos
// leaves one file a case with that case's instructions (bench/heaviest.sh).
// The families, all in 255 characters with patterns of 16 to 254: a..a in
// a..a; a..aba..a in a..a; a text of period 2 with one letter of the
// pattern changed (near its middle, near its end, near its start), also
// with a "?"; a text of period 3 likewise; one b every m characters, with a
// pattern of m a's (each start fails at another place).
#include <valgrind/callgrind.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kumel32/search.h"
#include "kumel32/wildcard.h"

namespace {

using kumel32::ShortString;

struct Input {
  std::string family, pattern, text;
};

std::string repeated(const std::string& unit) {
  std::string s;
  while (s.size() < 255) s += unit;
  return s.substr(0, 255);
}

std::vector<Input> inputs() {
  std::vector<Input> in;
  const std::string a255(255, 'a'), ab = repeated("ab"), aab = repeated("aab");
  for (unsigned m = 16; m <= 254; m += m < 40 ? 1 : 7) {
    in.push_back({"a..a in a..a", std::string(m, 'a'), a255});
    std::string middle(m, 'a');
    middle[m / 2] = 'b';
    in.push_back({"a..aba..a in a..a", middle, a255});
    for (unsigned flip : {m / 2, m - 2, 1u}) {
      std::string p = ab.substr(0, m);
      p[flip] = p[flip] == 'a' ? 'b' : 'a';
      in.push_back({"(ab).. with a letter changed", p, ab});
      p[(flip + 3) % m] = '?';
      in.push_back({"(ab).. with a letter changed and a ?", p, ab});
    }
    std::string p = aab.substr(0, m);
    p[m / 2] = p[m / 2] == 'a' ? 'b' : 'a';
    in.push_back({"(aab).. with a letter changed", p, aab});
    in.push_back({"a..a in (a..ab)..", std::string(m, 'a'), repeated(std::string(m - 1, 'a') + "b")});
  }
  return in;
}

}  // namespace

int main() {
  using namespace kumel32;
  volatile unsigned sink = 0;
  char label[160];
  for (const Input& in : inputs()) {
    const ShortString p(in.pattern.data(), in.pattern.size()), t(in.text.data(), in.text.size());
    const char* routines[] = {"POSSTART", "POSRL", "CONTA", "POSJOLLY", "POSJOLLYRL"};
    for (int r = 0; r < 5; ++r) {
      CALLGRIND_ZERO_STATS;
      CALLGRIND_TOGGLE_COLLECT;
      switch (r) {
        case 0: sink = POSSTART(p, t, 1); break;
        case 1: sink = POSRL(p, t, 255); break;
        case 2: sink = CONTA(p, t, 1, true); break;
        case 3: sink = POSJOLLY(p, t, 1); break;
        default: sink = POSJOLLYRL(p, t, 255); break;
      }
      CALLGRIND_TOGGLE_COLLECT;
      std::snprintf(label, sizeof label, "%s|%s|%zu", routines[r], in.family.c_str(), in.pattern.size());
      CALLGRIND_DUMP_STATS_AT(label);
    }
  }
  (void)sink;
  return 0;
}
