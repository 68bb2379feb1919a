// Literal, slow transcriptions of the wildcard search: the passes, the window
// painted with "?" and the exact search in it, as the algorithms are written.
// Oracle for the tests and baseline for the benchmarks.
#pragma once

#include "kumel32/shortstring.h"
#include "search.h"  // this folder's

namespace oracle {

// POSITION: the places of SUB that hold "?", ascending.
struct Positions {
  int count = 0;
  int at[255];
};

inline Positions build_position(const ShortString& SUB) {
  Positions POSITION;
  for (int k = 1; k <= SUB.length(); ++k)
    if (SUB[k] == '?') POSITION.at[POSITION.count++] = k;
  return POSITION;
}

inline void paint(ShortString& STRINGA, const Positions& POSITION) {
  for (int i = 0; i < POSITION.count; ++i)
    if (POSITION.at[i] <= STRINGA.length()) STRINGA.at(POSITION.at[i]) = '?';
}

inline BYTE POSJOLLY(ShortString SUB, ShortString STR, BYTE START) {
  int from = START == 0 ? 1 : START;  // choice: START 0 searches like START 1
  ShortString T = kumel32::copy_range(STR, from, 255);
  Positions POSITION = build_position(SUB);
  int CICLI = 0;
  for (;;) {
    ++CICLI;
    ShortString STRINGA = kumel32::copy_range(T, CICLI, 255);
    paint(STRINGA, POSITION);
    int A = kumel32::pos_of(SUB, STRINGA);
    if (A > 0) return static_cast<BYTE>(from - 1 + CICLI - 1 + A);
    if (CICLI >= T.length() - SUB.length() + 1) return 0;
  }
}

inline BYTE POSJOLLYRL(ShortString SUB, ShortString STR, BYTE START) {
  ShortString T = kumel32::copy_range(STR, 1, START);
  Positions POSITION = build_position(SUB);
  for (int CICLI = SUB.length();; ++CICLI) {
    bool whole = CICLI >= T.length();
    ShortString STRINGA = whole ? T : kumel32::copy_range(T, T.length() - CICLI + 1, CICLI);
    paint(STRINGA, POSITION);
    if (oracle::POSRL(SUB, STRINGA, STRINGA.length()) != 0) {
      int at = T.length() - STRINGA.length() + 1;
      return at > 255 ? 0 : static_cast<BYTE>(at);  // choice: 256 is no position
    }
    if (whole) return 0;
  }
}

}  // namespace oracle
