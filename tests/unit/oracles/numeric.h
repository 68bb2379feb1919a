// Literal transcriptions of the numeric routines (DIM_PUNTO with its two
// strings, its counter and FREVERSE), baseline for the benchmarks. The
// arithmetic ones are written with explicit long double steps, as the
// algorithms hold their intermediate values in extended precision.
#pragma once

#include "kumel32/shortstring.h"
#include "transforms.h"  // this folder's

namespace oracle {

using kumel32::LONGINT;

inline ShortString DIM_PUNTO(LONGINT NUM) {
  bool NEGATIVO = NUM < 0;
  // The digits of the absolute value: the decimal form without its sign.
  ShortString digits = oracle::INTTOSTR(NUM);
  if (NEGATIVO) kumel32::delete_range(digits, 1, 1);
  ShortString NUMERO = digits;  // at most 10 digits of the 30 it may hold
  ShortString NUMERO1;
  int POS = 0;
  for (int i = NUMERO.length(); i >= 1; --i) {
    ++POS;
    NUMERO1.push_back(NUMERO[i]);
    if (POS % 3 == 0 && POS != NUMERO.length()) NUMERO1.push_back('.');
  }
  ShortString reversed = oracle::FREVERSE(NUMERO1);
  return NEGATIVO ? kumel32::concat("-", reversed) : reversed;
}

inline double FACT(int N) {
  if (N < 0 || N > 33) return -1.0;
  volatile double product = 1.0;
  for (int i = 2; i <= N; ++i) product = product * i;
  return product;
}

}  // namespace oracle
