/*
 * Splits DOS paths into names, checks and shortens single names, and matches names against search
 * patterns. Short-name matching works on fixed 11-character forms: pattern_83 prepares the pattern
 * once, and matches_83 converts each candidate the same way and compares by position. Long-name
 * matching runs a recursive wildcard match on the raw strings instead. The functions keep no state
 * between calls, and only host_entry_named touches the host's file system.
 */
#include "emu/pc/dos/names.h"

#include <dirent.h>

#include <cctype>
#include <cstring>

#include "emu/pc/dos/errors.h"

namespace emu::dos_names {
namespace {

constexpr size_t kMaxName = 255;
const char kNeverInNames[] = "\"*/:<>?\\|";
const char kNotInShortNames[] = "+,;=[] ";

bool refused(unsigned char c, bool long_names) {
  // The control-character test must come first: strchr also finds a zero byte, at the list's
  // terminator.
  if (c < 0x20 || std::strchr(kNeverInNames, c)) return true;
  return !long_names && std::strchr(kNotInShortNames, c);
}

// "NAME.EXT" in the 11 characters of a directory entry, blanks padding;
// "*" fills the rest of its part with "?".
std::string fcb_form(const std::string& name) {
  // Splitting these two at the dot would lose the dots, so they are kept whole and padded.
  if (name == "." || name == "..") return name + std::string(11 - name.size(), ' ');
  std::string out(11, ' ');
  size_t dot = name.find('.');
  auto fill = [&](const std::string& part, size_t at, size_t width) {
    for (size_t i = 0; i < part.size() && i < width; ++i) {
      if (part[i] == '*') {
        for (size_t j = i; j < width; ++j) out[at + j] = '?';
        return;
      }
      out[at + i] = part[i];
    }
  };
  fill(name.substr(0, dot), 0, 8);
  if (dot != std::string::npos) fill(name.substr(dot + 1), 8, 3);
  return out;
}

bool glob(const char* p, const char* s) {
  for (; *p; ++p, ++s) {
    if (*p == '*') {
      // Tries the rest of the pattern at every remaining position, the empty tail included, so a
      // final star also matches nothing.
      for (const char* t = s;; ++t) {
        if (glob(p + 1, t)) return true;
        if (!*t) return false;
      }
    }
    if (!*s || (*p != '?' && std::toupper((unsigned char)*p) != std::toupper((unsigned char)*s))) return false;
  }
  return !*s;
}

std::string cleaned(const std::string& part, size_t width) {
  std::string out;
  for (char c : part) {
    if (out.size() == width) break;
    unsigned char u = static_cast<unsigned char>(c);
    if (u == ' ' || u == '.') continue;
    out.push_back(refused(u, false) ? '_' : char(std::toupper(u)));
  }
  return out;
}

}  // namespace

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> resolved(const std::string& current, const std::string& path, bool upper_case) {
  std::vector<std::string> names;
  auto walk = [&](const std::string& p) {
    std::string name;
    // The added separator flushes the last name. Doubled or trailing separators yield empty names,
    // which are skipped.
    for (char c : p + "\\") {
      if (c != '\\' && c != '/') {
        name.push_back(upper_case ? char(std::toupper(static_cast<unsigned char>(c))) : c);
        continue;
      }
      if (name == "..") {
        if (!names.empty()) names.pop_back();     // at the root, ".." stays there
      } else if (!name.empty() && name != ".") {
        names.push_back(name);
      }
      name.clear();
    }
  };
  bool absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
  // A relative path first replays the current directory, so its ".." can climb out of those names
  // too.
  if (!absolute) walk(current);
  walk(path);
  return names;
}

uint16_t component(const std::string& name, bool long_names, std::string* out) {
  if (name.empty() || name.size() > kMaxName) return dos_error::kPathNotFound;
  for (char c : name)
    if (refused(static_cast<unsigned char>(c), long_names)) return dos_error::kPathNotFound;
  if (long_names) {
    *out = name;
    return 0;
  }
  size_t dot = name.find('.');
  if (dot == 0 || (dot != std::string::npos && name.find('.', dot + 1) != std::string::npos))
    return dos_error::kPathNotFound;
  // Without a dot, find gives npos and the minimum is 8. "longfilename.html" becomes
  // "LONGFILE.HTM".
  std::string base = name.substr(0, std::min<size_t>(dot, 8));
  *out = upper(dot == std::string::npos ? base : base + "." + name.substr(dot + 1, 3));
  // "README." would keep a bare dot, so it is stored as "README".
  if (out->back() == '.') out->pop_back();
  return 0;
}

bool is_short_name(const std::string& name) {
  std::string canonical;
  // A name qualifies if conversion leaves it unchanged; lower case or an overlong part makes the
  // two differ.
  return component(name, false, &canonical) == 0 && canonical == name;
}

std::string short_base(const std::string& host_name) {
  size_t dot = host_name.find_last_of('.');
  // Six characters leave room for "~1" within eight. A leading dot does not start an extension:
  // ".profile" gives "PROFIL" here and an empty extension below.
  std::string base = cleaned(dot == 0 ? host_name : host_name.substr(0, dot), 6);
  return base.empty() ? "_" : base;
}

std::string short_extension(const std::string& host_name) {
  size_t dot = host_name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? "" : cleaned(host_name.substr(dot + 1), 3);
}

std::string pattern_83(const std::string& pattern) { return fcb_form(upper(pattern)); }

bool matches_83(const std::string& pattern11, const std::string& short_name) {
  const std::string& p = pattern11;
  std::string n = fcb_form(short_name);
  if (p.size() != 11) return false;
  // Case counts here, which is why pattern_83 upper-cases; a blank in the pattern matches only a
  // blank in the name.
  for (size_t i = 0; i < 11; ++i)
    if (p[i] != '?' && p[i] != n[i]) return false;
  return true;
}

bool matches_long(const std::string& pattern, const std::string& name) {
  // The wildcard match alone would demand a dot and miss "README".
  if (pattern == "*.*") return true;
  return glob(pattern.c_str(), name.c_str());
}

std::string host_entry_named(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return "";
  std::string found;
  // If several entries differ only in case, the first one readdir returns wins.
  while (dirent* e = ::readdir(d))
    if (upper(e->d_name) == upper(name)) {
      found = e->d_name;
      break;
    }
  ::closedir(d);
  return found;
}

}  // namespace emu::dos_names
