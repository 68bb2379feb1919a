// The host folders behind the drives: reading a folder into DOS entries
// (short names, the listing order, links kept inside), and taking a DOS
// path to the host. The rules are in drives.h.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "emu/pc/dos/drives.h"
#include "emu/pc/dos/errors.h"
#include "emu/pc/dos/names.h"

namespace emu {
namespace {

// Resolves a DOS path one component at a time: locate() starts at the mounted root, reads each
// parent through read_folder() and looks for the component in that listing. A listing is built by
// read_entry(), which drops what cannot be shown, then name_entries(), which gives short names and
// sorts. Two maps keyed by host folder last between calls: cache_ holds finished listings, good
// while the folder's timestamp and inode stay the same, and generated_ holds numbered names, so a
// file keeps its number when the folder is read again.
constexpr size_t kCachedFolders = 64;

// Directories first, then files; each by short name.
bool listed_before(const DirEntry& a, const DirEntry& b) {
  if (a.directory != b.directory) return a.directory;
  return a.short_name < b.short_name;
}

// Taken names also mark their stem (the name without its extension), so
// that a generated number is used once for each stem, as DOSBox numbers.
std::string stem_mark(const std::string& stem) { return "\x01" + stem; }
bool take(std::set<std::string>& taken, const std::string& name) {
  if (!taken.insert(name).second) return false;
  taken.insert(stem_mark(name.substr(0, name.find('.'))));
  return true;
}

// Empty when the folder cannot be examined; read_folder() then skips the cache.
std::string cache_key(const std::string& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return "";
  return dir + "\n" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + "." +
         std::to_string(st.st_ino);
}

}  // namespace

uint16_t Drives::split_drive(const std::string& dos_path, int* drive, std::string* rest) const {
  *drive = current_;
  *rest = dos_path;
  // "c:DIR" gives drive 2 and "DIR". Whether that drive is mounted is left to locate().
  if (dos_path.size() < 2 || dos_path[1] != ':') return 0;
  int letter = std::toupper(static_cast<unsigned char>(dos_path[0]));
  if (letter < 'A' || letter > 'Z') return dos_error::kInvalidDrive;
  *drive = letter - 'A';
  *rest = dos_path.substr(2);
  return 0;
}

bool Drives::inside(int drive, const std::string& real) const {
  const std::string& root = drives_[size_t(drive)].real;
  // The added slash keeps a sibling out: with root /srv/c, /srv/cd/x does not match. `real` must
  // already be resolved, since this compares text only.
  return real == root || real.compare(0, root.size() + 1, root + "/") == 0;
}

std::string Drives::short_name_for(const std::string& host_dir, const std::string& host_name,
                                   std::set<std::string>& taken) {
  std::map<std::string, std::string>& kept = generated_[host_dir];
  auto it = kept.find(host_name);
  if (it != kept.end()) return it->second;
  std::string base = dos_names::short_base(host_name), ext = dos_names::short_extension(host_name);
  for (int n = 1;; ++n) {                          // a number once for each stem, whatever the extension
    std::string tail = "~" + std::to_string(n);
    // The stem is cut to leave room for the number within 8 characters: LONGFILE gives LONGFI~1,
    // and LONGF~10 once nine are used.
    std::string stem = base.substr(0, 8 - tail.size()) + tail;
    if (taken.count(stem_mark(stem))) continue;
    std::string name = stem + (ext.empty() ? "" : "." + ext);
    take(taken, name);
    return kept[host_name] = name;
  }
}

bool Drives::read_entry(int drive, const std::string& host_dir, const std::string& name, DirEntry* e) const {
  e->host_name = name;
  e->host_path = host_dir + "/" + name;
  char real[PATH_MAX];
  struct stat st;
  if (::lstat(e->host_path.c_str(), &st) != 0) return false;
  // lstat() shows the link itself; the second stat() puts the target's type in `st` for the checks
  // below. The entry keeps the link's name but takes the target's path.
  if (S_ISLNK(st.st_mode)) {                       // followed only inside the drive
    if (!::realpath(e->host_path.c_str(), real) || !inside(drive, real) || ::stat(real, &st) != 0) return false;
    e->host_path = real;
  }
  if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return false;
  e->directory = S_ISDIR(st.st_mode);
  refresh(*e);
  return true;
}

void Drives::name_entries(const std::string& host_dir, std::vector<DirEntry>& entries) {
  std::set<std::string> taken;                     // names valid as they are keep them
  std::map<std::string, std::string>& kept = generated_[host_dir];
  // Numbers given out earlier are reserved first, then names that already fit, and only then are
  // new ones generated, so a newcomer cannot take a name in use.
  for (const auto& k : kept) take(taken, k.second);
  for (DirEntry& e : entries) {
    std::string u = dos_names::upper(e.host_name);
    // Of A.TXT and a.txt, the first in byte order, A.TXT, keeps the name; the other fails take()
    // and gets a number.
    if (!kept.count(e.host_name) && dos_names::is_short_name(u) && take(taken, u)) e.short_name = u;
  }
  for (DirEntry& e : entries)
    if (e.short_name.empty()) e.short_name = short_name_for(host_dir, e.host_name, taken);
  std::sort(entries.begin(), entries.end(), listed_before);
}

uint16_t Drives::read_folder(int drive, const std::string& host_dir, std::vector<DirEntry>* out) {
  // Taken before the folder is read, so a change during the read that moves the timestamp makes
  // the next call read again.
  std::string key = cache_key(host_dir);
  auto cached = cache_.find(host_dir);
  if (!key.empty() && cached != cache_.end() && cached->second.first == key) {
    *out = cached->second.second;
    return 0;
  }
  DIR* d = ::opendir(host_dir.c_str());
  if (!d) return errno == ENOENT || errno == ENOTDIR ? dos_error::kPathNotFound : dos_error_of_errno(errno);
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d))
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
  ::closedir(d);
  // readdir() promises no order; sorting makes the numbering repeatable.
  std::sort(names.begin(), names.end());
  out->clear();
  DirEntry e;
  for (const std::string& name : names)
    if (read_entry(drive, host_dir, name, &(e = DirEntry()))) out->push_back(e);
  name_entries(host_dir, *out);
  // Emptying the whole cache costs only new reads; the numbered names live in generated_ and
  // survive.
  if (cache_.size() >= kCachedFolders) cache_.clear();
  cache_[host_dir] = {key, *out};
  return 0;
}

uint16_t Drives::list(int drive, const std::string& dos_dir, std::vector<DirEntry>* out) {
  Located at;
  if (uint16_t error = locate(drive, dos_dir, &at)) return error;
  if (!at.exists || !at.entry.directory) return dos_error::kPathNotFound;
  std::string shown = std::string(1, char('A' + drive)) + ":" + at.dos_path;
  // Checked after locate(), so a missing folder still gives kPathNotFound, and paths leading
  // through an unlistable one still resolve.
  if (faults.unlistable.count(shown)) return dos_error_of_errno(EACCES);
  return read_folder(drive, at.entry.host_path, out);
}

uint16_t Drives::locate(int drive, const std::string& path, Located* out) {
  if (!mounted(drive)) return dos_error::kInvalidDrive;
  const Drive& d = drives_[size_t(drive)];
  *out = Located();
  // With no components left the answer is the root itself.
  out->exists = true;
  out->entry.directory = true;
  out->entry.host_path = d.real;
  out->dos_path = "\\";
  std::vector<std::string> names = dos_names::resolved(d.directory, path, false);
  std::vector<DirEntry> entries;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string name;
    // Only the last component may be missing. For \A\B\C, a missing B fails here when C is
    // reached, while a missing C returns 0 with `exists` false, B's folder as `parent` and C as
    // `new_name`.
    if (!out->exists || !out->entry.directory) return dos_error::kPathNotFound;
    if (uint16_t error = dos_names::component(names[i], long_names, &name)) return error;
    std::string parent = out->entry.host_path;
    if (uint16_t error = read_folder(drive, parent, &entries)) return error;
    auto hit = std::find_if(entries.begin(), entries.end(), [&](const DirEntry& e) {
      return e.short_name == dos_names::upper(name) ||
             (long_names && dos_names::upper(e.host_name) == dos_names::upper(name));
    });
    out->parent = parent;
    out->exists = hit != entries.end();
    if (out->exists) {
      out->entry = *hit;
      // Writing to a file leaves its folder's timestamp alone, so a cached entry may hold an old
      // size or time.
      refresh(out->entry);
    }
    out->new_name = out->exists ? hit->host_name : name;
    out->dos_path += std::string(out->dos_path.size() > 1 ? "\\" : "") + (out->exists ? shown_name(*hit, long_names) : name);
  }
  return 0;
}

// Needs `directory` set beforehand. When stat() fails the old values stay; read-only means that no
// write bit is set for owner, group or others.
void Drives::refresh(DirEntry& e) {
  struct stat st;
  if (::stat(e.host_path.c_str(), &st) != 0) return;
  e.read_only = (st.st_mode & 0222) == 0;
  e.size = e.directory ? 0 : uint64_t(st.st_size);
  e.modified = st.st_mtime;
}

uint8_t Drives::attributes(const DirEntry& e) const {
  auto kept = kept_attributes_.find(e.host_path);
  // Only hidden, system and archive come from the kept value; directory and read-only follow the
  // host. A kept 27h on a writable file gives 26h. With nothing kept, a file shows archive.
  uint8_t bits = kept != kept_attributes_.end() ? uint8_t(kept->second & 0x26) : uint8_t(e.directory ? 0 : 0x20);
  if (e.directory) bits |= 0x10;
  if (e.read_only) bits |= 0x01;
  return bits;
}

}  // namespace emu
