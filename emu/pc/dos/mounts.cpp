/*
 * Turns command-line arguments into a MountOptions record and then applies that record to a Drives
 * object for one run. parse_mount_option takes one argument at a time and asks the callback for a
 * value only after recognising an option that needs one, so an unknown argument consumes nothing.
 * RunDrives mounts the named folders first, adds a scratch C: if none was named, then hands over
 * labels, long-name mode and faults. Environment strings are only collected here.
 */
#include "emu/pc/dos/mounts.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "emu/pc/dos/names.h"

namespace emu {
namespace {

constexpr size_t kMaxLabel = 11;

int drive_letter(char c) {
  int u = std::toupper(static_cast<unsigned char>(c));
  return u >= 'A' && u <= 'Z' ? u - 'A' : -1;
}

// "L=TEXT": the drive and the text.
bool lettered(const char* v, int* drive, std::string* text) {
  // The length test runs first, so v[1] exists when it is read. "D=/x" gives drive 3 and "/x";
  // "C=" passes with an empty text.
  if (!v || std::string(v).size() < 2 || v[1] != '=' || (*drive = drive_letter(v[0])) < 0) return false;
  *text = v + 2;
  return true;
}

bool count(const char* v, uint64_t* out) {
  char* end = nullptr;
  unsigned long long n = v ? std::strtoull(v, &end, 10) : 0;
  // An empty string parses as 0 and is refused with it; "12x" fails because parsing stops at the
  // x.
  if (!v || *end || n == 0) return false;
  *out = n;
  return true;
}

}  // namespace

int parse_mount_option(const std::string& arg, const char* (*value)(void*), void* context, MountOptions* o) {
  int drive = -1;
  std::string text;
  if (arg == "--lfn") return o->long_names = true;
  if (arg == "--drive") {
    std::error_code ignored;                    // a folder that is not there is a mistake
    if (!lettered(value(context), &drive, &text) || !std::filesystem::is_directory(text, ignored)) return -1;
    o->folders[drive] = text;
    return 1;
  }
  if (arg == "--label") {
    if (!lettered(value(context), &drive, &text) || text.size() > kMaxLabel) return -1;
    o->labels[drive] = dos_names::upper(text);
    return 1;
  }
  if (arg == "--set") {
    const char* v = value(context);
    std::string text = v ? v : "";
    size_t equals = text.find('=');
    if (equals == 0 || equals == std::string::npos) return -1;
    // Only the name changes case: "path=C:\Dos" is stored as "PATH=C:\Dos".
    o->environment.push_back(dos_names::upper(text.substr(0, equals)) + text.substr(equals));
    return 1;
  }
  if (arg == "--fail-write") return count(value(context), &o->faults.fail_write_from) ? 1 : -1;
  if (arg == "--refuse-drive") {
    const char* v = value(context);
    if (!v || std::string(v).size() != 1 || (drive = drive_letter(v[0])) < 0) return -1;
    o->faults.refuse_current.insert(drive);
    return 1;
  }
  if (arg == "--unlistable") {
    const char* v = value(context);
    if (!v || std::string(v).size() < 3 || v[1] != ':' || drive_letter(v[0]) < 0) return -1;
    o->faults.unlistable.insert(dos_names::upper(v));
    return 1;
  }
  return 0;
}

RunDrives::RunDrives(Drives& drives, const MountOptions& options) {
  for (const auto& f : options.folders) drives.mount(f.first, f.second);
  if (!options.folders.count(Drives::kDriveC)) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pcemu-c.XXXXXX";
    // mkdtemp replaces the X's in place, so afterwards the pattern holds the real folder name. On
    // failure scratch_ stays empty and nothing is mounted here.
    if (::mkdtemp(&pattern[0])) {
      scratch_ = pattern;
      drives.mount(Drives::kDriveC, scratch_);
    }
  }
  for (const auto& l : options.labels) drives.set_label(l.first, l.second);
  drives.long_names = options.long_names;
  drives.faults = options.faults;
}

RunDrives::~RunDrives() {
  std::error_code ignored;
  if (!scratch_.empty()) std::filesystem::remove_all(scratch_, ignored);
}

}  // namespace emu
