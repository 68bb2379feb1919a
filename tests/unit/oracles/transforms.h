// Literal transcriptions of the string transforms, as the algorithms are
// written (character by character, on the ShortString primitives): baseline
// for the benchmarks and a second opinion in the tests.
#pragma once

#include "kumel32/shortstring.h"

namespace oracle {

using kumel32::INTEGER;
using kumel32::LONGINT;
using kumel32::ShortString;

inline bool blank(uint8_t c) { return c == ' ' || c == '\t'; }

inline ShortString NOSPACER(ShortString STR) {
  int count = 0;
  for (int i = STR.length(); i >= 1 && blank(STR[i]); --i) ++count;
  kumel32::delete_range(STR, STR.length() - count + 1, count);
  return STR;
}

inline ShortString NOSPACEL(ShortString STR) {
  int count = 0;
  for (int i = 1; i <= STR.length() && blank(STR[i]); ++i) ++count;
  return kumel32::copy_range(STR, count + 1, 255);
}

inline ShortString FREVERSE(ShortString STR) {
  int L = STR.length();
  ShortString out;
  out.set_length(L);
  for (int I = 1; I <= L; ++I) out.at(I) = STR[L - I + 1];
  return out;
}

inline void EXCHANGECHAR(uint8_t& A, uint8_t& B) {
  uint8_t t = A;
  A = B;
  B = t;
}

inline void REVERSE(ShortString& STR) {
  int L = STR.length();
  for (int I = 1; I <= L / 2; ++I) oracle::EXCHANGECHAR(STR.at(I), STR.at(L - I + 1));
}

inline ShortString COPYRL(ShortString STR, INTEGER START, INTEGER COUNT) {
  ShortString result;
  for (int I = 1; I <= COUNT; ++I) {
    int P = START + 1 - I;
    if (P < 1 || P > STR.length()) break;
    ShortString one = kumel32::copy_range(STR, P, 1);
    kumel32::insert_at(one, result, 1);  // in front of the result
  }
  return result;
}

inline ShortString INTTOSTR(LONGINT I) {
  long long v = I;
  bool negative = v < 0;
  if (negative) v = -v;
  ShortString digits;
  do {
    ShortString d;
    d.push_back(static_cast<uint8_t>('0' + v % 10));
    kumel32::insert_at(d, digits, 1);
    v /= 10;
  } while (v != 0);
  if (negative) kumel32::insert_at("-", digits, 1);
  return digits;
}

}  // namespace oracle
