// A hostile guest on the emulated drives: ESCAPE.COM tries every way out of
// its drive it can think of; the drive holds, and nothing outside the
// mounted folder is read or written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/common/pcemu.h"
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

namespace {

// DOS closes the files a program leaves open when it ends: the next program
// gets handle 5 again, and no host file stays open.
TEST(CpuDrives, FilesLeftOpenCloseWhenTheProgramEnds) {
  test_support::ScratchFolder c;
  c.file("DATA.TXT", "x");
  emu::Machine m;
  m.dos.drives.mount(2, c.path());
  emu::cpu::Runner runner(m);
  // MOV AX,3D00h; MOV DX,010Eh; INT 21h; MOV AH,4Ch; INT 21h; "DATA.TXT",0: opens and ends.
  std::vector<uint8_t> program{0xB8, 0x00, 0x3D, 0xBA, 0x0E, 0x01, 0xCD, 0x21, 0xB4, 0x4C, 0xCD, 0x21,
                               0x90, 0x90, 'D', 'A', 'T', 'A', '.', 'T', 'X', 'T', 0};
  for (int run = 0; run < 2; ++run) {
    emu::cpu::RunResult r = runner.run_image(program, "C:\\OPEN.COM", "");
    EXPECT_EQ(r.exit_code, 5) << "AL: the handle, as the exit code";
    EXPECT_EQ(m.dos.handles.open_files(), 0);
  }
}

}  // namespace

namespace {

// The environment lookup of the DOS build, with the DPMI host (the prefix's
// word a selector, its base asked of the host) and without (a segment).
TEST(CpuDrives, TheDosBuildFindsItsEnvironmentBothWays) {
  test_support::ScratchFolder c;
  c.dir("T");
  for (bool dpmi : {true, false}) {
    SCOPED_TRACE(dpmi ? "DPMI host" : "raw switch");
    std::vector<std::string> flags{"--drive", "C=" + c.path(), "--set", "tmp=C:\\T"};
    if (!dpmi) flags.push_back("--no-dpmi");
    dos_test::PcemuRun pc = dos_test::run_pcemu({std::string(KUMEL_FILETEST_EXE) + " TMPFILE X.TMP"}, flags);
    ASSERT_EQ(pc.status, 0) << pc.raw;
    EXPECT_EQ(dos_test::screen_rows(pc.report)[0], "C:\\T\\X.TMP");
  }
}

}  // namespace
