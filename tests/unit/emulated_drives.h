// A fixture for the library's file routines: an emulated PC attached to the
// host seam, a scratch host folder as C: (current, at its root), the name
// mode fixed, and the environment the running program sees.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emu/pc/machine.h"
#include "kumel32/shortstring.h"
#include "platform/dos.h"
#include "platform/host/host.h"
#include "scratch_folder.h"
#include "support.h"

namespace test_support {

class OnEmulatedDrives : public ::testing::Test {
 protected:
  void SetUp() override {
    m.dos.drives.mount(2, c.path());
    platform::host::attach(&m);
    environment({});
    long_names(false);
  }
  void TearDown() override {
    platform::forget_long_names();
    platform::host::attach(nullptr);
  }
  void long_names(bool on) {
    m.dos.drives.long_names = on;
    platform::set_long_names_offered(on);
  }
  void environment(const std::vector<std::string>& variables) {
    m.dos.environment = variables;
    platform::host::set_command_tail(m, "");
  }
  // The current drive and its directory, as DOS keeps them: "C:\DIR".
  std::string where() const {
    return std::string(1, char('A' + m.dos.drives.current())) + ":" + m.dos.drives.current_directory(m.dos.drives.current());
  }
  ScratchFolder c;
  emu::Machine m;
};

}  // namespace test_support
