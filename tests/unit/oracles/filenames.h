// Literal transcriptions of the file-name rules and the path routines, step
// by step as the algorithms are written, on the ShortString primitives: the
// split moves the path up to the first backslash over and over, VALIDNAME
// walks its components with TESTA_CODA, TRUNCPATH tries every tail. The
// tests compare the library with them; they are not meant to be fast.
//
// TRUNCPATH's result can be had two ways: "..." and the longest tail that
// fits, or a loop that cuts the string to the budget and puts "..." in front,
// pass after pass, as it was first written. truncpath_loop is that loop,
// kept to show where the two differ: with a MAX of 253 or 254, no drive and
// a path of 254 or 255 characters, the loop puts "..." in front of a string
// that already holds 252 or more characters, the concatenation cuts the
// path's last characters, and the result has lost part of the path. The
// library gives the longest tail (TRUNCPATH here).
#pragma once

#include "kumel32/shortstring.h"
#include "kumel32/strings.h"
#include "search.h"  // this folder's

namespace oracle {

using kumel32::BOOLEAN;
using kumel32::BYTE;
using kumel32::CHAR;
using kumel32::ShortString;

struct Split {
  ShortString dir, name, ext;
};

inline Split split_path(ShortString S, bool long_names) {
  Split out;
  for (int i = 1; i <= S.length(); ++i)
    if (S[i] == '/') S.at(i) = '\\';
  int colon = kumel32::pos_of(':', S);
  if (colon != 0) {
    out.dir = kumel32::copy_range(S, 1, 1) + ShortString(":");
    kumel32::delete_range(S, 1, colon);
  }
  for (int b = kumel32::pos_of('\\', S); b != 0; b = kumel32::pos_of('\\', S)) {
    out.dir = out.dir + kumel32::copy_range(S, 1, b);
    kumel32::delete_range(S, 1, b);
  }
  int dot = 0;
  if (long_names) {
    for (int i = 1; i <= S.length(); ++i)
      if (S[i] == '.') dot = i;
  } else {
    dot = kumel32::pos_of('.', S);
  }
  if (dot == 0) {
    out.name = S;
    return out;
  }
  out.name = kumel32::copy_range(S, 1, dot - 1);
  out.ext = long_names ? kumel32::copy_range(S, dot, 255) : kumel32::copy_range(S, dot, 4);
  return out;
}

inline BYTE CHARRESERVED(ShortString S, BOOLEAN JOLLY) {
  ShortString BAD(",;=\x15+ /:|<>\"");
  if (JOLLY) BAD = BAD + ShortString("?*");
  for (int c = 0; c <= 0x20; ++c) BAD.push_back(static_cast<uint8_t>(c));
  for (int k = 1; k <= BAD.length(); ++k) {
    int p = kumel32::pos_of(BAD[k], S);
    if (p != 0) return static_cast<BYTE>(p);
  }
  return 0;
}

inline BOOLEAN NAMERESERVED(ShortString STR, bool long_names) {
  ShortString N = split_path(STR, long_names).name;
  if (N.length() > 4) return false;
  N = kumel32::UPSTR(N);
  ShortString padded = N;
  while (padded.length() < 4) padded = padded + ShortString(" ");
  ShortString APP = kumel32::copy_range(padded, 1, 3);
  uint8_t d = padded[4];
  return (APP == ShortString("COM") && d >= '1' && d <= '4') || (APP == ShortString("LPT") && d >= '1' && d <= '9') ||
         N == ShortString("AUX") || N == ShortString("NUL") || N == ShortString("PRN") || N == ShortString("CON");
}

inline bool letter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

inline BYTE VALIDNAME(ShortString S, bool long_names) {
  int L = S.length();
  if (L == 0) return 1;
  if (S[L] == '.') return static_cast<BYTE>(L);
  if (S[2] == ':') {
    ShortString without = kumel32::copy_range(S, 1, 1) + kumel32::copy_range(S, 3, 255);
    int p = oracle::CHARRESERVED(without, false);
    if (p != 0) return static_cast<BYTE>(p == 1 ? 1 : p + 1);
  } else {
    int p = oracle::CHARRESERVED(S, false);
    if (p != 0) return static_cast<BYTE>(p);
  }
  int q = kumel32::pos_of('?', S), a = kumel32::pos_of('*', S);
  int w = (q == 0) ? a : (a == 0 ? q : (q < a ? q : a));
  if (w != 0 && oracle::POSRL(ShortString("\\"), S, 255) > w) return static_cast<BYTE>(w);
  ShortString R = S;
  if (S[2] == ':') {
    if (!letter(S[1])) return 1;
    R = kumel32::copy_range(S, 3, 255);
  }
  int shift = L - R.length();  // position in S = position in R + shift
  int p = kumel32::pos_of(ShortString("\\\\"), R);
  if (p != 0) return static_cast<BYTE>(p + shift);
  p = kumel32::pos_of(ShortString("..."), R);
  if (p != 0) return static_cast<BYTE>(p + shift);
  ShortString T = R;
  while (!T.empty()) {
    ShortString head, tail;
    kumel32::TESTA_CODA(T, ShortString("\\"), head, tail);
    if (head[1] == '\\' && head.length() > 1) kumel32::delete_range(head, 1, 1);
    int at = L - tail.length() + 1 - head.length();
    if (head == ShortString("..")) {
      T = tail;
      continue;
    }
    if (oracle::CONTA(ShortString("."), head, 1, true) >= 2) {
      int second = kumel32::pos_of('.', kumel32::copy_range(head, kumel32::pos_of('.', head) + 1, 255)) +
                   kumel32::pos_of('.', head);
      return static_cast<BYTE>(at + second - 1);
    }
    if (head.empty() || oracle::NAMERESERVED(head, long_names)) return static_cast<BYTE>(at);
    Split parts = split_path(head, long_names);
    if (parts.name.length() + parts.ext.length() != head.length()) return static_cast<BYTE>(at);
    T = tail;
  }
  return 0;
}

inline CHAR CHARDRIVER(ShortString S) {
  if (S.length() < 2 || S[2] != ':') return 0;
  if (!letter(S[1])) return 0;
  return kumel32::upcase(S[1]);
}

inline BYTE NUMDRIVER(ShortString S) {
  if (S.length() < 2 || S[2] != ':' || !letter(S[1])) return 255;
  return static_cast<BYTE>(kumel32::upcase(S[1]) - 64);
}

inline ShortString PATHOF(ShortString S, bool long_names) { return split_path(S, long_names).dir; }

inline ShortString NAMEOF(ShortString S, bool long_names) {
  Split parts = split_path(S, long_names);
  return parts.name + parts.ext;
}

// Drive prefix of TRUNCPATH and its budget; false when MAX leaves none.
inline bool truncpath_drive(const ShortString& STR, int MAX, ShortString& prefix, int& budget) {
  budget = MAX;
  if (STR[2] != ':') return true;
  prefix = kumel32::copy_range(STR, 1, 1) + ShortString(":\\");
  budget = MAX - 3;
  return MAX >= 3;
}

// The result as step 3 defines it: every tail that begins with a backslash
// tried from the longest.
inline ShortString TRUNCPATH(ShortString STR, BYTE MAX) {
  if (STR.length() <= MAX) return STR;
  ShortString prefix;
  int budget;
  if (!truncpath_drive(STR, MAX, prefix, budget)) return kumel32::copy_range(prefix, 1, MAX);  // choice
  for (int i = 1; i <= STR.length(); ++i) {
    ShortString tail = kumel32::copy_range(STR, i, 255);
    if (tail[1] == '\\' && tail.length() <= budget - 3) return prefix + ShortString("...") + tail;
  }
  return prefix;
}

// The cutting loop, pass by pass: keep the last budget characters, cut in
// front of the first backslash, put "..." in front, and turn the backslash
// after the dots into a slash when the string is still too long.
inline ShortString truncpath_loop(ShortString STR, BYTE MAX) {
  if (STR.length() <= MAX) return STR;
  ShortString prefix;
  int budget;
  if (!truncpath_drive(STR, MAX, prefix, budget)) return kumel32::copy_range(prefix, 1, MAX);
  ShortString s = STR;
  while (s.length() > budget) {
    s = kumel32::copy_range(s, s.length() - budget + 1, 255);
    int b = kumel32::pos_of('\\', s);
    if (b == 0) {
      s = ShortString();
      break;
    }
    kumel32::delete_range(s, 1, b - 1);
    s = ShortString("...") + s;  // cut at 255
    if (s.length() > budget) s.at(4) = '/';
  }
  return prefix + s;
}

}  // namespace oracle
