#include "emu/pc/dos/drives.h"

#include <cctype>
#include <vector>

namespace emu {
namespace {

// The names of a DOS path, "\" and "/" both separating.
std::vector<std::string> names_of(const std::string& path) {
  std::vector<std::string> names;
  std::string name;
  for (char c : path + "\\") {
    if (c != '\\' && c != '/') {
      name.push_back(char(std::toupper(static_cast<unsigned char>(c))));
    } else if (!name.empty()) {
      names.push_back(name);
      name.clear();
    }
  }
  return names;
}

}  // namespace

Drives::Drives() = default;

bool Drives::mount(int drive, const std::string& folder) {
  if (!valid(drive)) return false;
  drives_[size_t(drive)].folder = folder;
  return true;
}

bool Drives::mounted(int drive) const { return valid(drive) && !drives_[size_t(drive)].folder.empty(); }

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
  bool absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
  std::vector<std::string> names = absolute ? std::vector<std::string>() : names_of(drives_[size_t(drive)].directory);
  for (const std::string& name : names_of(path)) {
    if (name == ".") continue;
    if (name == "..") {
      if (!names.empty()) names.pop_back();  // at the root, ".." stays there
      continue;
    }
    names.push_back(name);
  }
  std::string out;
  for (const std::string& name : names) out += "\\" + name;
  return out.empty() ? "\\" : out;
}

std::string Drives::host_path(int drive, const std::string& path) const {
  if (!mounted(drive)) return "";
  std::string out = drives_[size_t(drive)].folder;
  for (const std::string& name : names_of(resolve(drive, path))) out += "/" + name;
  return out;
}

}  // namespace emu
