// Runs one case's library call between callgrind's start and stop of
// instrumentation, so `valgrind --tool=callgrind --instr-atstart=no` counts
// the instructions of exactly those calls. Built for i386 (bench/measure.sh).
//   icount --list          the cases, one a line: name, input, and whose
//                          worst case it is (literal-worst, library-worst)
//   icount NAME [CALLS]    CALLS calls (default 10) of case NAME
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cases.h"

int main(int argc, char** argv) {
  const std::vector<bench::Case> cases = bench::all_cases();
  if (argc >= 2 && std::strcmp(argv[1], "--list") == 0) {
    for (const bench::Case& c : cases)
      std::printf("%s\t%s\t%s\n", c.name.c_str(), c.input.c_str(), c.literal_worst ? "literal-worst" : "library-worst");
    return 0;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s --list | NAME [CALLS]\n", argv[0]);
    return 2;
  }
  const int calls = argc >= 3 ? std::atoi(argv[2]) : 10;
  for (const bench::Case& c : cases) {
    if (c.name != argv[1]) continue;
    c.library();  // one call outside the count: first-call effects (none expected)
    CALLGRIND_START_INSTRUMENTATION;
    for (int i = 0; i < calls; ++i) c.library();
    CALLGRIND_STOP_INSTRUMENTATION;
    return 0;
  }
  std::fprintf(stderr, "no case %s\n", argv[1]);
  return 2;
}
