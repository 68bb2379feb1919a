#include "kumel32/filenames.h"

#include "kumel32/search.h"
#include "kumel32/strings.h"
#include "kumel32/transforms.h"
#include "platform/dos.h"

namespace kumel32 {

void split_path(ShortString PATH, bool long_names, ShortString& DIR, ShortString& NAME, ShortString& EXT) {
  // PATH is this routine's copy, so the outputs may be the caller's PATH
  // variable; the parts are read from it by position, without copies, to
  // keep the stack small on DOS.
  uint8_t* p = PATH.data();
  const int length = PATH.length();
  for (int i = 0; i < length; ++i)
    if (p[i] == '/') p[i] = '\\';
  DIR = ShortString();
  int from = 1;  // the first character after the drive
  int colon = pos_of(':', PATH);
  if (colon != 0) {
    DIR.push_back(PATH[1]);
    DIR.push_back(':');
    from = colon + 1;
  }
  // Moving the path up to each backslash in turn moves it up to the last one.
  int file = from;
  for (int i = length; i >= from; --i) {
    if (PATH[i] != '\\') continue;
    file = i + 1;
    break;
  }
  for (int i = from; i < file; ++i) DIR.push_back(PATH[i]);  // cut at 255

  int dot = 0;
  for (int i = file; i <= length; ++i) {
    if (PATH[i] != '.') continue;
    dot = i;
    if (!long_names) break;  // the first dot; in long-name mode the last
  }
  if (dot == 0) {
    NAME = copy_range(PATH, file, 255);
    EXT = ShortString();
    return;
  }
  NAME = copy_range(PATH, file, dot - file);
  EXT = copy_range(PATH, dot, long_names ? 255 : 4);
}

void split_path(ShortString PATH, ShortString& DIR, ShortString& NAME, ShortString& EXT) {
  split_path(PATH, platform::long_names_offered(), DIR, NAME, EXT);
}

namespace {

// The reserved characters in the order they are searched; the wildcards
// stand after the first twelve.
constexpr uint8_t kReservedFirst[] = {',', ';', '=', 0x15, '+', ' ', '/', ':', '|', '<', '>', '"'};
constexpr uint8_t kWildcards[] = {'?', '*'};
constexpr uint8_t kLastControl = 0x20;  // then 00h to 20h, space included again

}  // namespace

BYTE CHARRESERVED(ShortString S, BOOLEAN JOLLY) {
  // Leftmost position of every byte value, in one pass from the right.
  BYTE first[256] = {};
  for (int i = S.length(); i >= 1; --i) first[S[i]] = static_cast<BYTE>(i);
  for (uint8_t c : kReservedFirst)
    if (first[c] != 0) return first[c];
  if (JOLLY)
    for (uint8_t c : kWildcards)
      if (first[c] != 0) return first[c];
  for (unsigned c = 0; c <= kLastControl; ++c)
    if (first[c] != 0) return first[c];
  return 0;
}

namespace {

// Whether s holds exactly the characters of text.
bool same(const ShortString& s, const char* text) {
  int i = 1;
  for (; text[i - 1] != '\0'; ++i)
    if (i > s.length() || s[i] != static_cast<uint8_t>(text[i - 1])) return false;
  return i - 1 == s.length();
}

}  // namespace

BOOLEAN NAMERESERVED(ShortString STR) {
  ShortString dir, name, ext;
  split_path(STR, dir, name, ext);
  if (name.length() > 4) return false;
  name = UPSTR(name);
  // The name padded with spaces to 4 characters: its first three and the
  // fourth, which a device number would be.
  uint8_t padded[4] = {' ', ' ', ' ', ' '};
  for (int i = 1; i <= name.length(); ++i) padded[i - 1] = name[i];
  uint8_t digit = padded[3];
  auto is = [&padded](const char* three) {
    return padded[0] == three[0] && padded[1] == three[1] && padded[2] == three[2];
  };
  if (is("COM") && digit >= '1' && digit <= '4') return true;
  if (is("LPT") && digit >= '1' && digit <= '9') return true;
  return same(name, "AUX") || same(name, "NUL") || same(name, "PRN") || same(name, "CON");
}

namespace {

// Rules 8.3 to 8.5 of VALIDNAME for one component standing at `at` in S: 0
// when it passes, otherwise the position to report.
BYTE check_component(const ShortString& component, int at, bool long_names) {
  int dots = 0;
  for (int i = 1; i <= component.length(); ++i) {
    if (component[i] != '.') continue;
    if (++dots == 2) return static_cast<BYTE>(at + i - 1);
  }
  if (component.empty() || NAMERESERVED(component)) return static_cast<BYTE>(at);
  ShortString dir, name, ext;
  split_path(component, long_names, dir, name, ext);
  if (name.length() + ext.length() != component.length()) return static_cast<BYTE>(at);
  return 0;
}

bool is_wildcard(uint8_t c) { return c == '?' || c == '*'; }

}  // namespace

BYTE VALIDNAME(ShortString S) {
  const int length = S.length();
  if (length == 0) return 1;
  if (S[length] == '.') return static_cast<BYTE>(length);

  const bool drive = S[2] == ':';
  if (drive) {
    // Searched without the drive's colon; positions past it move up by one.
    ShortString rest = S;
    delete_range(rest, 2, 1);
    BYTE p = CHARRESERVED(rest, false);
    if (p != 0) return p == 1 ? 1 : static_cast<BYTE>(p + 1);
  } else {
    BYTE p = CHARRESERVED(S, false);
    if (p != 0) return p;
  }

  int wildcard = 0;
  for (int i = 1; i <= length && wildcard == 0; ++i)
    if (is_wildcard(S[i])) wildcard = i;
  if (wildcard != 0 && POSRL(ShortString("\\"), S, 255) > wildcard) return static_cast<BYTE>(wildcard);

  if (drive && !LETTERS(S[1])) return 1;
  const int offset = drive ? 2 : 0;  // R is S from position offset + 1 on
  for (int i = offset + 1; i < length; ++i)
    if (S[i] == '\\' && S[i + 1] == '\\') return static_cast<BYTE>(i);
  for (int i = offset + 1; i + 2 <= length; ++i)
    if (S[i] == '.' && S[i + 1] == '.' && S[i + 2] == '.') return static_cast<BYTE>(i);

  // The components of R, each taken from the front of what is left, which
  // then begins with the backslash after it: the stretch up to the next
  // backslash, without the backslash in front of it. A backslash that ends
  // S is a component of its own, the lone backslash that the split cannot
  // give back whole, so a path ending in a backslash is reported there.
  const bool long_names = platform::long_names_offered();
  int pos = offset + 1;
  while (pos <= length) {
    ShortString component("\\");
    int at = pos;
    int end = length + 1;
    if (S[pos] != '\\' || pos < length) {
      at = S[pos] == '\\' ? pos + 1 : pos;
      end = at;
      while (end <= length && S[end] != '\\') ++end;
      component = copy_range(S, at, end - at);
    }
    if (!same(component, "..")) {
      BYTE bad = check_component(component, at, long_names);
      if (bad != 0) return bad;
    }
    pos = end;
  }
  return 0;
}

CHAR CHARDRIVER(ShortString S) {
  if (S.length() < 2 || S[2] != ':' || !LETTERS(S[1])) return 0;
  return upcase(S[1]);
}

BYTE NUMDRIVER(ShortString S) {
  CHAR letter = CHARDRIVER(S);
  return letter == 0 ? 255 : static_cast<BYTE>(letter - 64);
}

}  // namespace kumel32
