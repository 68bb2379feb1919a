/*
 * Builds temporary file paths by running one search over several directories. The two public
 * functions differ only in the strategy they hand to from_sources: one tests whether a name is
 * free, the other creates the file. An empty string means failure throughout, and it is what moves
 * the search from one source to the next.
 */
#include "kumel32/tempname.h"

#include "kumel32/filenames.h"
#include "kumel32/files.h"
#include "kumel32/paths.h"
#include "kumel32/transforms.h"
#include "platform/dos_files.h"

namespace kumel32 {
namespace {

// The largest number of eight digits, so the digits never outgrow the eight-character name.
constexpr LONGINT kLastNumber = 99999999;
constexpr uint16_t kFileExists = 80, kAccessDenied = 5;

bool ends_with_backslash(const ShortString& s) { return s.length() > 0 && s[s.length()] == '\\'; }

ShortString with_backslash(const ShortString& s) { return ends_with_backslash(s) ? s : s + "\\"; }

// Candidate `number` of ILFILE in `dir` (with its backslash): -1 is ILFILE
// itself, then the numbered names.
ShortString candidate(const ShortString& dir, const ShortString& ilfile, LONGINT number) {
  if (number < 0) return dir + ilfile;
  ShortString digits = INTTOSTR(number);
  BYTE dot = pos_of('.', ilfile);
  ShortString name = dot ? copy_range(ilfile, 1, dot - 1) : ilfile;
  ShortString extension = dot ? copy_range(ilfile, dot + 1, 3) : ShortString();
  while (name.length() < 8) name.push_back('0');
  // Digits replace the tail, keeping eight characters: DATA with 123 is padded to DATA0000, cut to
  // DATA0, and becomes DATA0123.
  name = copy_range(name, 1, 8 - digits.length()) + digits;
  // A name ending in its dot has an empty extension, so its numbered forms drop the dot.
  return extension.empty() ? dir + name : dir + name + "." + extension;
}

bool refused(const ShortString& ilfile) {
  return !(NAMEOF(ilfile) == ilfile) || VALIDNAME(ilfile) > 0 || pos_of('*', ilfile) || pos_of('?', ilfile);
}

// TMP of TMPFILE: a free name in directory t1, or "".
ShortString proposal(ShortString t1, const ShortString& ilfile) {
  // A directory just made holds no files, so the plain name needs no EXIST test.
  if (!ISDIR(t1)) return NEWDIR(t1) == 0 ? with_backslash(t1) + ilfile : ShortString();
  ShortString dir = with_backslash(t1);
  for (LONGINT number = -1; number <= kLastNumber; ++number) {
    ShortString path = candidate(dir, ilfile, number);
    if (EXIST(path) == -1) return path;
  }
  return ShortString();
}

// The same directory rules, each candidate made with create-new.
ShortString creation(ShortString t1, const ShortString& ilfile) {
  if (!ISDIR(t1) && NEWDIR(t1) != 0) return ShortString();
  ShortString dir = with_backslash(t1);
  for (LONGINT number = -1; number <= kLastNumber; ++number) {
    ShortString path = candidate(dir, ilfile, number);
    uint16_t handle = 0;
    uint16_t status = platform::create_new_file(path, &handle);
    if (status == 0) {
      // Only the path is returned, so the handle must be closed here or it would stay open.
      platform::close_handle(handle);
      return path;
    }
    // These two codes concern this one name, so the next number is tried; another status gives up
    // the directory.
    if (status != kFileExists && status != kAccessDenied) return ShortString();
  }
  return ShortString();
}

ShortString from_sources(const ShortString& ilfile, ShortString (*try_dir)(ShortString, const ShortString&)) {
  if (refused(ilfile)) return ShortString();
  ShortString result = try_dir(platform::get_env("TMP"), ilfile);
  if (result.empty()) result = try_dir(platform::get_env("TEMP"), ilfile);
  // The current directory is asked for only once both variables have failed.
  if (result.empty()) {
    ShortString here;
    platform::current_directory(&here);
    result = try_dir(with_backslash(here), ilfile);
  }
  return result;
}

}  // namespace

ShortString TMPFILE(ShortString ILFILE) { return from_sources(ILFILE, proposal); }

ShortString TMPCREATE(ShortString ILFILE) { return from_sources(ILFILE, creation); }

}  // namespace kumel32
