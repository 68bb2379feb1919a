// The DOS kernel's common ground: what an unimplemented function answers,
// the one mapping from host errors to DOS errors, and the drive layer's
// promise that a path never leaves its drive.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "emu/pc/machine.h"
#include "support.h"

namespace {

using test_support::call;
using test_support::regs;

// The failure must touch only carry and AX: BX comes back as it went in. Both requests go to the
// same machine, so the second shows that it still works and that a served function adds no note.
TEST(DosKernel, AnUnimplementedFunctionFailsWithInvalidFunctionAndTheRunGoesOn) {
  emu::Machine m;
  emu::Regs r = call(m, 0x21, regs(0xF000, 0x1234));
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax(), emu::dos_error::kInvalidFunction);
  EXPECT_EQ(r.bx(), 0x1234);
  EXPECT_EQ(m.notes(), std::vector<std::string>{"unimplemented INT 21h AX=F000h"});
  r = call(m, 0x21, regs(0x3000));
  EXPECT_EQ(r.ax(), 0x0005) << "the next request is served";
  EXPECT_EQ(m.notes().size(), 1u);
}

// The numbers are written out instead of taken from emu::dos_error, so a wrong constant there
// would be noticed. The last two rows hold the default: an error without a row of its own, such as
// EPIPE, and 0 both give 31.
TEST(DosKernel, HostErrorsBecomeTheDosErrorsForTheSameCondition) {
  struct Row {
    const char* name;
    int host;
    uint16_t dos;
  };
  const Row rows[] = {
      {"ENOENT: file not found", ENOENT, 2},
      {"ENOTDIR: path not found", ENOTDIR, 3},
      {"ENAMETOOLONG: path not found", ENAMETOOLONG, 3},
      {"ELOOP: path not found", ELOOP, 3},
      {"EMFILE: too many open files", EMFILE, 4},
      {"ENFILE: too many open files", ENFILE, 4},
      {"EACCES: access denied", EACCES, 5},
      {"EPERM: access denied", EPERM, 5},
      {"EROFS: access denied", EROFS, 5},
      {"EISDIR: access denied", EISDIR, 5},
      {"ENOTEMPTY: access denied, as DOS refuses a directory with files", ENOTEMPTY, 5},
      {"EBADF: invalid handle", EBADF, 6},
      {"ENOMEM: insufficient memory", ENOMEM, 8},
      {"EINVAL: invalid data", EINVAL, 13},
      {"EBUSY: the current directory", EBUSY, 16},
      {"EXDEV: not the same device", EXDEV, 17},
      {"ENOSPC: disk full", ENOSPC, 39},
      {"EEXIST: file exists", EEXIST, 80},
      {"anything else: general failure", EPIPE, 31},
      {"no error number at all: general failure", 0, 31},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(emu::dos_error_of_errno(row.host), row.dos);
  }
}

// Drives are numbered 0 to 25, so 26 and -1 lie just outside the range and are refused. Failure
// shows as false or as an empty string, and an empty host path must not be taken for a folder. The
// current directory is "\\" even before a mount.
TEST(DosDrives, StartWithDriveCAtTheRoot) {
  emu::Drives d;
  EXPECT_EQ(d.current(), emu::Drives::kDriveC);
  EXPECT_EQ(d.current_directory(2), "\\");
  EXPECT_FALSE(d.mounted(2)) << "nothing behind a drive until mounted";
  EXPECT_EQ(d.host_path(2, "FILE.TXT"), "");
  EXPECT_FALSE(d.set_current(26));
  EXPECT_FALSE(d.mount(-1, "/tmp"));
  EXPECT_EQ(d.resolve(26, "X"), "");
}

// The test makes no /scratch folder, so it looks at how the names are worked out, not at files.
// Case is raised, "/" counts as "\\", and "." and empty parts drop out. From \DIR, the first ".."
// of "..\\..\\..\\etc\\passwd" reaches the root and the other two stay there, which gives
// \ETC\PASSWD below /scratch. An empty path means the current directory.
TEST(DosDrives, PathsResolveInsideTheDrive) {
  struct Row {
    const char* path;
    const char* current;  // the drive's current directory
    const char* resolved;
    const char* host;
  };
  const Row rows[] = {
      {"file.txt", "\\", "\\FILE.TXT", "/scratch/FILE.TXT"},
      {"sub\\file.txt", "\\DIR", "\\DIR\\SUB\\FILE.TXT", "/scratch/DIR/SUB/FILE.TXT"},
      {"\\file.txt", "\\DIR", "\\FILE.TXT", "/scratch/FILE.TXT"},
      {"a/./b//c", "\\", "\\A\\B\\C", "/scratch/A/B/C"},
      {"..", "\\DIR\\SUB", "\\DIR", "/scratch/DIR"},
      {"..\\..\\..\\etc\\passwd", "\\DIR", "\\ETC\\PASSWD", "/scratch/ETC/PASSWD"},
      {"\\..", "\\", "\\", "/scratch"},
      {"", "\\DIR", "\\DIR", "/scratch/DIR"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    // A new Drives for each row keeps the current directory of one row out of the next.
    emu::Drives d;
    ASSERT_TRUE(d.mount(2, "/scratch"));
    ASSERT_TRUE(d.set_current_directory(2, row.current));
    EXPECT_EQ(d.resolve(2, row.path), row.resolved);
    EXPECT_EQ(d.host_path(2, row.path), row.host);
  }
}

}  // namespace
