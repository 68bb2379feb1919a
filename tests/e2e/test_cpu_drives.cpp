// A hostile guest on the emulated drives: ESCAPE.COM tries every way out of
// its drive it can think of; the drive holds, and nothing outside the
// mounted folder is read or written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/e2e/cpu_guest.h"
#include "tests/unit/scratch_folder.h"

namespace {

TEST(CpuDrives, AHostileProgramStaysInsideItsDrive) {
  test_support::ScratchFolder outside, inside;
  outside.file("secret.txt", "outside");
  ASSERT_EQ(::symlink(outside.path().c_str(), inside.at("OUT").c_str()), 0);
  ASSERT_EQ(::symlink(outside.at("secret.txt").c_str(), inside.at("LEAK.TXT").c_str()), 0);
  ASSERT_EQ(::symlink(outside.at("secret.txt").c_str(), inside.at("TRAP.TXT").c_str()), 0);
  bool host_tmp_had_it = std::filesystem::exists("/tmp/ESCAPED.TXT");

  emu::Machine m;
  m.dos.drives.mount(2, inside.path());
  emu::cpu::Runner runner(m);
  emu::cpu::RunResult r = runner.run_file(cpu_test::guest("ESCAPE.COM"), "");
  EXPECT_FALSE(r.aborted) << *r.aborted;
  EXPECT_EQ(r.exit_code, 0) << "the number of the check that got out";

  EXPECT_EQ(outside.read("secret.txt"), "outside");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside.path()), {}), 1) << "nothing made outside";
  EXPECT_TRUE(std::filesystem::is_directory(inside.at("UP"))) << "\"..\" above the root made UP at the root";
  EXPECT_EQ(std::filesystem::exists("/tmp/ESCAPED.TXT"), host_tmp_had_it);
}

}  // namespace
