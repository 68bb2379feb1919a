/*
 * Takes paths apart with split_path, joining or dropping its outputs, and shortens a long path by
 * keeping its drive and as much of its end as fits.
 */
#include "kumel32/paths.h"

#include "kumel32/filenames.h"

namespace kumel32 {

ShortString PATHOF(ShortString STRINGA) {
  ShortString dir, name, ext;
  split_path(STRINGA, dir, name, ext);
  return dir;
}

ShortString NAMEOF(ShortString S) {
  ShortString dir, name, ext;
  split_path(S, dir, name, ext);
  return name + ext;
}

ShortString TRUNCPATH(ShortString STR, BYTE MAX) {
  const int length = STR.length();
  if (length <= MAX) return STR;
  ShortString out;
  int budget = MAX;
  if (STR[2] == ':') {
    out.push_back(STR[1]);
    out.push_back(':');
    out.push_back('\\');
    if (MAX < 3) {
      out.set_length(MAX);
      return out;
    }
    budget = MAX - 3;
  }
  // The leftmost backslash whose tail fits beside "..." starts the longest
  // such tail.
  const int room = budget - 3;
  // C:\DOS\UTIL\A.TXT (17 characters) with MAX 15 leaves room 9: the scan starts at 9, meets the
  // backslash at 12 and gives C:\...\A.TXT.
  for (int i = length - room + 1 > 1 ? length - room + 1 : 1; i <= length && room >= 1; ++i) {
    if (STR[i] != '\\') continue;
    out = out + ShortString("...") + copy_range(STR, i, 255);
    break;
  }
  return out;
}

}  // namespace kumel32
