/*
 * Runs the main routine between set-up and exit, keeping its result's low byte: 256 becomes 0.
 */
#include "platform/startup.h"

#include "platform/console.h"
#include "platform/interrupt.h"
#include "platform/mouse.h"

namespace platform {

void run_program(MainRoutine main_routine) {
  console_setup();
  INITMOUSE();
  int code = main_routine();
  exit(static_cast<uint8_t>(code));
}

}  // namespace platform
