/*
 * Keeps the table of drives and turns DOS paths into absolute DOS paths or host paths. Both
 * conversions start from the drive's stored directory, which set_current_directory replaces with a
 * resolved path, so later relative paths build on it. Drive numbers are checked before they index
 * the table.
 */
#include "emu/pc/dos/drives.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <vector>

#include "emu/pc/dos/names.h"

namespace emu {

Drives::Drives() = default;

bool Drives::mount(int drive, const std::string& folder) {
  if (!valid(drive)) return false;
  Drive& d = drives_[size_t(drive)];
  d.folder = folder;
  char real[PATH_MAX];
  // When realpath fails, as for a missing folder, the path is kept as given and the mount still
  // succeeds.
  d.real = ::realpath(folder.c_str(), real) ? std::string(real) : folder;
  changed();
  return true;
}

bool Drives::mounted(int drive) const { return valid(drive) && !drives_[size_t(drive)].folder.empty(); }

void Drives::set_label(int drive, const std::string& label) {
  if (valid(drive)) drives_[size_t(drive)].label = label;
}

std::string Drives::label(int drive) const { return valid(drive) ? drives_[size_t(drive)].label : std::string(); }

bool Drives::set_current(int drive) {
  if (!valid(drive)) return false;
  current_ = drive;
  return true;
}

std::string Drives::current_directory(int drive) const {
  return valid(drive) ? drives_[size_t(drive)].directory : std::string();
}

bool Drives::set_current_directory(int drive, const std::string& path) {
  if (!valid(drive)) return false;
  drives_[size_t(drive)].directory = resolve(drive, path);
  return true;
}

std::string Drives::resolve(int drive, const std::string& path) const {
  if (!valid(drive)) return "";
  std::vector<std::string> names = dos_names::resolved(drives_[size_t(drive)].directory, path, true);
  std::string out;
  for (const std::string& name : names) out += "\\" + name;
  // No names left means the root; an empty result is kept for an invalid drive.
  return out.empty() ? "\\" : out;
}

std::string Drives::host_path(int drive, const std::string& path) const {
  if (!mounted(drive)) return "";
  std::string out = drives_[size_t(drive)].folder;
  for (const std::string& name : dos_names::resolved(drives_[size_t(drive)].directory, path, true)) {
    // The lookup runs in the host folder built so far, so each name depends on the ones before it.
    std::string found = dos_names::host_entry_named(out, name);
    out += "/" + (found.empty() ? name : found);
  }
  return out;
}

}  // namespace emu
