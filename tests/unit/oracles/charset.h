// Literal transcriptions of the character-set routines, with SINGLE done as
// its own algorithm is written (compare each character with every later one
// and delete the repeats): baseline for the benchmarks, second opinion in the
// tests.
#pragma once

#include "kumel32/shortstring.h"

namespace oracle {

using kumel32::ShortString;

inline ShortString SINGLE(ShortString STR) {
  for (int I = 1; I <= STR.length(); ++I) {
    int J = I + 1;
    while (J <= STR.length()) {
      if (STR[J] == STR[I])
        kumel32::delete_range(STR, J, 1);  // the rest closes up; J stays
      else
        ++J;
    }
  }
  return STR;
}

inline void EXCHANGESTR(ShortString& S1, ShortString& S2) {
  ShortString S3 = S1;
  S1 = S2;
  S2 = S3;
}

inline ShortString UNION(ShortString S1, ShortString S2) {
  S1 = oracle::SINGLE(S1);
  S2 = oracle::SINGLE(S2);
  if (S1.length() + S2.length() >= 256) return ShortString();
  return oracle::SINGLE(kumel32::concat(S1, S2));
}

inline ShortString INTERSECTION(ShortString S1, ShortString S2) {
  ShortString S3;
  S1 = oracle::SINGLE(S1);
  S2 = oracle::SINGLE(S2);
  if (S1.length() > S2.length()) oracle::EXCHANGESTR(S1, S2);
  for (int i = 1; i <= S1.length(); ++i)
    if (kumel32::pos_of(S1[i], S2) != 0) S3 = kumel32::concat(S3, kumel32::copy_range(S1, i, 1));
  return S3;
}

inline ShortString FREECHAR(ShortString C, ShortString S) {
  for (int k = 1; k <= C.length(); ++k) {
    ShortString RIS;
    for (int i = 1; i <= S.length(); ++i)
      if (S[i] != C[k]) RIS = kumel32::concat(RIS, kumel32::copy_range(S, i, 1));
    S = RIS;
  }
  return S;
}

}  // namespace oracle
