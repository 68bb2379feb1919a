// The drive layer: DOS drive letters A: to Z: (numbers 0-25), the current
// drive (C: at start-up), a current directory per drive ("\" at start-up)
// and a host folder behind a drive (mount).
//
// The promise the file services build on: a guest never reaches outside
// the folder behind its drive. Every DOS path is first resolved against the
// drive's current directory into an absolute DOS path ("\DIR\FILE.TXT",
// upper case, separators "\" or "/" accepted); "." stays, ".." goes up one
// level and at the root stays at the root; and only a resolved path becomes
// a host path, under the drive's folder. A symbolic link is followed only
// when its target lies inside the drive's folder; one that leads outside
// (or nowhere) is not listed and cannot be opened, as if it were not there.
//
// Names (folder.cpp). In short-name mode (the default) every host entry
// shows under an 8.3 name in upper case and is matched without regard to
// case. A host name that is not a valid short name once upper-cased (too
// long, two dots, a character DOS refuses, or the same upper-cased name as
// an entry before it) gets a generated one as DOS gives long names: up to
// six characters of the name, "~" and the lowest free number, then up to
// three of the last extension ("LONGFI~1.TXT"). A generated name stays the
// entry's for the whole run. With long names on (--lfn) the long-name
// functions see the host names themselves, matched without regard to case;
// the short names stay for the 8.3 functions.
//
// Listing order, deterministic and the same DOSBox gives for the same
// folder: "." and ".." in a subdirectory (never at a root), then the
// subdirectories by short name, then the files by short name (byte order of
// the upper-cased names). A name made during the run takes its place by
// name.
//
// Attributes: directory 10h; every file carries archive 20h until a
// program sets its bits; read-only 01h is the host's write permission
// (no write bit for anyone); hidden, system and archive set with 4301h are
// kept for the run (nothing is written to the host for them).
//
// Names the host cannot hold (a component longer than 255 bytes, one with a
// character DOS refuses in names) are refused with kPathNotFound before any
// host call.
//
// Faults on demand, for tests: writes to files fail from the N-th on (the
// disk is full: DOS then writes nothing and reports 0 bytes); a drive can
// refuse to become current (0Eh leaves the current drive); a DOS directory
// can refuse to be listed (kAccessDenied from the one host-error mapping).
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace emu {

// One host entry as DOS sees it.
struct DirEntry {
  std::string host_name;       // the name in the host folder
  std::string short_name;      // its 8.3 name, upper case
  std::string host_path;       // where it lies (a link already followed)
  bool directory = false;
  bool read_only = false;      // no write permission on the host
  uint64_t size = 0;
  time_t modified = 0;
};

// A DOS path taken to the host: the entry when it exists; otherwise the
// host folder it would go into and the name it would get there.
struct Located {
  bool exists = false;
  DirEntry entry;              // when exists
  std::string parent;          // host folder of the last component
  std::string new_name;        // when !exists: the host name to create
  std::string dos_path;        // "\DIR\NAME" as DOS shows it, from the root
};

struct DriveFaults {
  uint64_t fail_write_from = 0;        // 0: never; N: the N-th write on and after
  std::set<int> refuse_current;        // drives 0Eh will not select
  std::set<std::string> unlistable;    // "C:\LOCKED": find first there fails
};

class Drives {
 public:
  static constexpr int kDrives = 26;
  static constexpr int kDriveC = 2;
  static constexpr size_t kMaxComponent = 255;

  Drives();

  // Puts host folder `folder` behind `drive`; false for no such drive.
  bool mount(int drive, const std::string& folder);
  bool mounted(int drive) const;
  // The volume label find first returns at the drive's root (mask 08h).
  void set_label(int drive, const std::string& label);
  std::string label(int drive) const;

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
  // folder, each name as the host has it when it exists and as DOS wrote
  // it when not; empty when the drive has no folder.
  std::string host_path(int drive, const std::string& path) const;

  // --- Host folders (folder.cpp); each returns 0 or a DOS error code.

  // "C:X" or "X": the drive (the current one without a letter) and the
  // rest; kInvalidDrive for a letter that is not A-Z.
  uint16_t split_drive(const std::string& dos_path, int* drive, std::string* rest) const;
  // The entries of directory `dos_dir` (resolved on `drive`), "." and ".."
  // left out, in the listing order. kPathNotFound: no such directory.
  uint16_t list(int drive, const std::string& dos_dir, std::vector<DirEntry>* out);
  // `path` on `drive` taken to the host: kPathNotFound when a directory on
  // the way is missing or a name cannot be held; a missing last component
  // is no error (Located::exists false).
  uint16_t locate(int drive, const std::string& path, Located* out);
  // Forget the listings kept for speed: every one, or that of a host folder
  // whose names changed (a folder's time stamp is too coarse to tell two
  // changes in one clock tick apart). Sizes and permissions need no such
  // care: an entry found is looked at again (refresh).
  void changed() { cache_.clear(); }
  void changed(const std::string& host_dir) { cache_.erase(host_dir); }

  // The name an entry shows under: its short name, or with long names its
  // host name.
  std::string shown_name(const DirEntry& e, bool long_names) const {
    return long_names ? e.host_name : e.short_name;
  }
  // The entry's host state again (size, time, write permission), which a
  // listing kept for speed may no longer hold.
  static void refresh(DirEntry& e);
  // Attribute bits of an entry (contract above).
  uint8_t attributes(const DirEntry& e) const;
  void set_attributes(const DirEntry& e, uint8_t bits) { kept_attributes_[e.host_path] = bits; }

  bool long_names = false;                            // --lfn
  DriveFaults faults;
  uint64_t writes = 0;                                // file writes so far
  // True when this write (the next one counted) is to fail.
  bool next_write_fails() { return ++writes >= faults.fail_write_from && faults.fail_write_from != 0; }

 private:
  static bool valid(int drive) { return drive >= 0 && drive < kDrives; }
  bool inside(int drive, const std::string& real) const;
  uint16_t read_folder(int drive, const std::string& host_dir, std::vector<DirEntry>* out);
  // False for a name that is not listed (a link leading outside, a device).
  bool read_entry(int drive, const std::string& host_dir, const std::string& name, DirEntry* e) const;
  // Short names for entries read, then the listing order.
  void name_entries(const std::string& host_dir, std::vector<DirEntry>& entries);
  std::string short_name_for(const std::string& host_dir, const std::string& host_name,
                             std::set<std::string>& taken);
  struct Drive {
    std::string folder;                              // empty: nothing mounted
    std::string real;                                // the folder, links resolved
    std::string directory = "\\";
    std::string label;
  };
  std::array<Drive, kDrives> drives_;
  int current_ = kDriveC;
  // Generated short names, per host folder: stable for the run.
  std::map<std::string, std::map<std::string, std::string>> generated_;
  std::map<std::string, uint8_t> kept_attributes_;
  // Folders read, by host path: the folder's time stamp, and its entries.
  std::map<std::string, std::pair<std::string, std::vector<DirEntry>>> cache_;
};

}  // namespace emu
