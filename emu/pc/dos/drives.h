// The drive layer: DOS drive letters A: to Z: (numbers 0-25), the current
// drive (C: at start-up), a current directory per drive ("\" at start-up)
// and a host folder behind a drive (mount).
//
// The promise the file services build on: a guest never reaches outside
// the folder behind its drive. Every DOS path is first resolved against the
// drive's current directory into an absolute DOS path ("\DIR\FILE.TXT",
// upper case, separators "\" or "/" accepted); "." stays, ".." goes up one
// level and at the root stays at the root; and only a resolved path becomes
// a host path, under the drive's folder. (Symbolic links that lead outside
// are for the file services to refuse when they open what this names.)
#pragma once

#include <array>
#include <string>

namespace emu {

class Drives {
 public:
  static constexpr int kDrives = 26;
  static constexpr int kDriveC = 2;

  Drives();

  // Puts host folder `folder` behind `drive`; false for no such drive.
  bool mount(int drive, const std::string& folder);
  bool mounted(int drive) const;

  int current() const { return current_; }
  bool set_current(int drive);                       // false: no such drive
  // "\" or "\DIR\SUB"; empty for no such drive.
  std::string current_directory(int drive) const;
  // The directory is taken as given (resolved); whether it exists is the
  // file services' to check. False for no such drive.
  bool set_current_directory(int drive, const std::string& path);

  // `path` (no drive letter) as an absolute DOS path on `drive`: relative
  // paths start from the drive's current directory. Empty for no such drive.
  std::string resolve(int drive, const std::string& path) const;
  // The host path of `path` on `drive` (resolved first), under the drive's
  // folder; empty when the drive has no folder.
  std::string host_path(int drive, const std::string& path) const;

 private:
  static bool valid(int drive) { return drive >= 0 && drive < kDrives; }
  struct Drive {
    std::string folder;                              // empty: nothing mounted
    std::string directory = "\\";
  };
  std::array<Drive, kDrives> drives_;
  int current_ = kDriveC;
};

}  // namespace emu
