// What the command line says about drives, and the drives made from it for
// one run: pcemu's --drive, --lfn, --label and the faults for tests.
//
//   --drive L=DIR      host folder DIR behind drive L: (any letter, repeatable;
//                      a later one for the same letter wins); DIR must be a
//                      folder that exists
//   --lfn              the long-name functions (INT 21h AH=71h)
//   --label L=TEXT     the volume label of drive L: (at most 11 characters)
//   --fail-write N     file writes fail from the N-th on (the disk is full)
//   --refuse-drive L   drive L: will not become the current drive
//   --unlistable PATH  the directory PATH ("C:\DIR") cannot be listed
//   --set NAME=VALUE   a variable of the programs' environment (repeatable;
//                      the name upper-cased, as SET does)
//
// Without a folder for C:, C: is an empty scratch folder made for the run
// (under $TMPDIR or /tmp) and removed, with what the guest left there, when
// the run's drives go: a DOS program never writes a host folder the user
// did not name.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "emu/pc/dos/drives.h"

namespace emu {

struct MountOptions {
  std::map<int, std::string> folders, labels;
  bool long_names = false;
  DriveFaults faults;
  std::vector<std::string> environment;       // NAME=VALUE, for DosKernel::environment
};

// Option `arg` (with its value from `value`, which may give nullptr);
// 1 taken, 0 not a drive option, -1 a drive option with a bad value.
int parse_mount_option(const std::string& arg, const char* (*value)(void*), void* context, MountOptions* o);

class RunDrives {
 public:
  RunDrives(Drives& drives, const MountOptions& options);
  ~RunDrives();
  RunDrives(const RunDrives&) = delete;
  RunDrives& operator=(const RunDrives&) = delete;
  // Empty when the scratch folder could not be made.
  const std::string& scratch() const { return scratch_; }

 private:
  std::string scratch_;
};

}  // namespace emu
