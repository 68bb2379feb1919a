/*
 * Looks up disk entries through DOS searches and attributes, and makes directory chains by
 * entering them one component at a time. DIREMPTY and DEEPDIR list with the pattern all_entries
 * builds. NEWDIR checks the path, notes the current directory, lets walk enter or make each
 * component, then changes back.
 */
#include "kumel32/files.h"

#include "kumel32/filenames.h"
#include "kumel32/strings.h"
#include "platform/dos_files.h"

namespace kumel32 {
namespace {

constexpr LONGINT kLargest = 2147483647;

bool ends_with(const ShortString& s, uint8_t c) { return s.length() > 0 && s[s.length()] == c; }

// S\*.*, or S*.* after ":" or "\"; "\*.*" for "".
ShortString all_entries(const ShortString& s) {
  return (ends_with(s, ':') || ends_with(s, '\\')) ? s + "*.*" : s + "\\*.*";
}

bool dot_or_dotdot(const ShortString& name) { return name == "." || name == ".."; }

}  // namespace

LONGINT EXIST(ShortString NOME) {
  if (ends_with(NOME, '.') || pos_of('*', NOME) || pos_of('?', NOME)) return -1;
  platform::Search s;
  platform::FoundEntry e;
  uint16_t status = platform::find_first(NOME, 0x66, &s, &e);
  platform::find_close(&s);
  if (status != 0) return -1;
  // A size with its top bit set is negative here; returned as it is, 4294967295 would read as the
  // -1 of a missing file.
  return e.SIZE < 0 ? kLargest : e.SIZE;
}

BOOLEAN ISDIR(ShortString S) {
  if (ends_with(S, '\\') && S.length() != 1 && S.length() != 3) S.set_length(S.length() - 1u);
  uint16_t attributes = 0;
  if (platform::get_attributes(S, &attributes) != 0) return false;
  return (attributes & 0x10) != 0;
}

BOOLEAN DIREMPTY(ShortString S) {
  platform::Search s;
  platform::FoundEntry e;
  bool empty = true;
  for (uint16_t status = platform::find_first(all_entries(S), 0x76, &s, &e); status == 0;
       status = platform::find_next(&s, &e))
    if (!dot_or_dotdot(e.NAME)) {
      empty = false;
      break;
    }
  platform::find_close(&s);
  return empty;
}

ShortString DEEPDIR(ShortString S) {
  S = UPSTR(S);
  ShortString result = S;
  if (ends_with(result, '\\')) result.set_length(result.length() - 1u);
  bool bare_drive = S.length() == 2 && S[2] == ':';
  ShortString pattern = all_entries(S);
  for (;;) {
    platform::Search s;
    platform::FoundEntry e;
    if (platform::find_first(pattern, 0x10, &s, &e) != 0) return ShortString();
    bool entered = false;
    // The entry from find_first is never examined; where a listing opens with "." and "..", this
    // reads ".." and two more.
    for (int i = 0; i < 3 && !entered && platform::find_next(&s, &e) == 0; ++i) {
      if (!(e.ATTR & 0x10) || dot_or_dotdot(e.NAME)) continue;
      ShortString separator = bare_drive ? "" : "\\";
      if (result.length() + separator.length() + e.NAME.length() > 255) break;
      result = result + separator + e.NAME;
      pattern = result + "\\*.*";
      bare_drive = false;
      entered = true;
    }
    platform::find_close(&s);
    if (!entered) return result;
  }
}

namespace {

// What NEWDIR does after its check, with the starting place kept.
INTEGER walk(ShortString dir, bool* created) {
  if (dir.length() > 1 && dir[2] == ':') {
    if (platform::change_directory(copy_range(dir, 1, 2)) != 0) return -1;
    delete_range(dir, 1, 2);
  }
  bool first = true;
  while (!dir.empty()) {
    ShortString component, tail;
    TESTA_CODA(dir, "\\", component, tail);
    // The first component keeps a leading backslash, so an absolute path starts at the root; later
    // ones are entered relative to the directory just reached.
    if (!first) delete_range(component, 1, 1);
    first = false;
    if (platform::change_directory(component) != 0) {
      if (component == "..") return -2;
      // A failed make is not final: the change after it decides, and only a successful make leads
      // to NEWDIR's 0.
      if (platform::make_directory(component) == 0) *created = true;
      if (platform::change_directory(component) != 0) return -3;
    }
    dir = tail;
  }
  return 0;
}

}  // namespace

INTEGER NEWDIR(ShortString DIR) {
  BYTE invalid = VALIDNAME(DIR);
  if (invalid > 0) return invalid;
  ShortString start;
  platform::current_directory(&start);
  bool created = false;
  INTEGER result = walk(DIR, &created);
  // Done before the result is tested, so a failed walk also returns to the starting directory.
  platform::change_directory(start);
  if (result != 0) return result;
  return created ? 0 : -4;
}

}  // namespace kumel32
