#include "kumel32/subdir.h"

#include "kumel32/charset.h"
#include "platform/console.h"
#include "platform/dos_files.h"

namespace kumel32 {
namespace {

constexpr uint8_t kEsc = 27;
constexpr uint8_t kMask = 0x37;

bool ends_in_separator(const ShortString& s) {
  return s.length() > 0 && (s[s.length()] == ':' || s[s.length()] == '\\');
}

// The record of a path: FFh, the path, zeros.
void record_of(const ShortString& path, uint8_t* record) {
  record[0] = 0xFF;
  for (unsigned i = 1; i < platform::kRecordSize; ++i) record[i] = i <= path.length() ? path.data()[i - 1] : 0;
}

// True when Esc was pressed.
bool escape_pressed() {
  if (!platform::key_available()) return false;
  uint8_t key = platform::read_key();
  if (key == 0) {
    platform::read_key();                // the second half of an extended key
    return false;
  }
  return key == kEsc;
}

// The subdirectories of `dir` (with its separator) appended at the end of
// the file; false when a write failed.
bool append_subdirectories(platform::RecordFile* f, const ShortString& dir, bool seek_end) {
  platform::Search s;
  platform::FoundEntry e;
  uint8_t record[platform::kRecordSize];
  bool ok = true;
  for (uint16_t status = platform::find_first(dir + "*.*", kMask, &s, &e); status == 0 && ok;
       status = platform::find_next(&s, &e)) {
    if (!(e.ATTR & 0x10) || e.NAME == "." || e.NAME == "..") continue;
    record_of(dir + e.NAME, record);
    int32_t count = 0;
    if (seek_end) ok = platform::record_count(f, &count) == 0 && platform::record_seek(f, count) == 0;
    ok = ok && platform::record_write(f, record) == 0;
  }
  platform::find_close(&s);
  return ok;
}

// The queue loop: 0 done, 1 a file operation failed, 2 Esc.
BYTE walk(platform::RecordFile* f) {
  uint8_t record[platform::kRecordSize];
  for (int32_t next = 0;; ++next) {
    if (escape_pressed()) return 2;
    bool at_end = false;
    if (platform::record_seek(f, next) != 0 || platform::record_end(f, &at_end) != 0) return 1;
    if (at_end) return 0;
    if (platform::record_read(f, record) != 0) return 1;
    ShortString dir = FREECHAR(ShortString("\0", 1), ShortString(record + 1, platform::kRecordSize - 1));
    if (!dir.empty() && !ends_in_separator(dir)) dir.push_back('\\');
    if (!append_subdirectories(f, dir, true)) return 1;
  }
}

}  // namespace

BYTE SUBDIR(ShortString PATH, ShortString TMPFILES) {
  platform::RecordFile f;
  if (platform::record_create(TMPFILES, &f) != 0) return 1;
  if (!PATH.empty() && !ends_in_separator(PATH)) PATH.push_back('\\');
  BYTE result = append_subdirectories(&f, PATH, false) ? walk(&f) : 1;
  if (platform::record_close(&f) != 0 && result == 0) result = 1;
  return result;
}

}  // namespace kumel32
