// A global object with a constructor: the DOS start-up runs none, so the
// link must fail rather than ship the object unbuilt.
#include "platform/dos.h"
#include "platform/startup.h"

namespace {
struct Counter {
  int value;
  Counter() : value(platform::param_count()) {}
};
Counter counter;
}  // namespace

int program_main() { return counter.value; }
