// Floating point in the image: x87 instructions, which a 386 without a
// coprocessor does not have.
#include "platform/dos.h"
#include "platform/startup.h"

int program_main() {
  volatile double half = 0.5;
  return static_cast<int>(half * platform::param_count());
}
