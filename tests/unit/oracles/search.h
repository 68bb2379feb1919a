// Literal, slow transcriptions of the substring search, counting and
// replacement routines, step by step as the algorithms are written, on the
// ShortString primitives. The tests compare the library with them and the
// benchmarks time them; they are not meant to be fast.
//
// Where the algorithm leaves a result open, the line that decides it is
// marked "choice" and gives the library's documented answer.
#pragma once

#include "kumel32/shortstring.h"

namespace oracle {

using kumel32::BOOLEAN;
using kumel32::BYTE;
using kumel32::ShortString;

inline BYTE POSRL(ShortString SUB, ShortString STR, BYTE START) {
  STR = kumel32::copy_range(STR, 1, START);  // cut to the first START characters
  int LSTR = STR.length();
  int LSUB = SUB.length();
  for (int I = LSTR; I >= LSUB; --I) {
    if (kumel32::copy_range(STR, I - LSUB + 1, LSUB) == SUB) {
      int at = I - LSUB + 1;
      return at > 255 ? 0 : static_cast<BYTE>(at);  // choice: 256 is no position
    }
  }
  return 0;
}

inline BYTE POSSTART(ShortString SUB, ShortString S, BYTE START) {
  int from = START == 0 ? 1 : START;  // choice: START 0 searches like START 1
  ShortString part = kumel32::copy_range(S, from, 255);
  int found = kumel32::pos_of(SUB, part);
  if (found == 0) return 0;
  return static_cast<BYTE>(found + from - 1);
}

inline BYTE CONTA(ShortString STR, ShortString STRINGA, BYTE START, BOOLEAN B) {
  ShortString part;
  if (B)
    part = kumel32::copy_range(STRINGA, START, 255);  // start 0 counts as 1
  else
    part = kumel32::copy_range(STRINGA, 1, START);
  if (STR.length() == 0) return 0;
  int count = 0;
  for (int p = 1; p + STR.length() - 1 <= part.length(); ++p)
    if (kumel32::copy_range(part, p, STR.length()) == STR) ++count;
  return static_cast<BYTE>(count);
}

inline ShortString SOSTITUISCILR(BYTE N, ShortString SUB, ShortString STR, ShortString STRINGA) {
  ShortString STR2 = STRINGA;
  int POSTO = 0;
  for (int pass = 1; pass <= N; ++pass) {
    // Leftmost occurrence beginning after the one the pass before found.
    int found = kumel32::pos_of(SUB, kumel32::copy_range(STR2, POSTO + 1, 255));
    if (found == 0) {
      POSTO = 0;
      break;
    }
    POSTO += found;
  }
  if (N == 0 || POSTO == 0) return STRINGA;
  kumel32::delete_range(STRINGA, POSTO, SUB.length());
  kumel32::insert_at(STR, STRINGA, POSTO);
  return STRINGA;
}

inline ShortString SOSTITUISCIRL(BYTE N, ShortString SUB, ShortString STR, ShortString STRINGA) {
  ShortString STR2 = STRINGA;
  int POSTO = 0;
  for (int pass = 1; pass <= N; ++pass) {
    if (pass == 1 || SUB.length() == 0) {
      // An empty SUB is found just past the end by every pass.
      POSTO = oracle::POSRL(SUB, STR2, STR2.length());
    } else {
      // Rightmost occurrence beginning before the one found before: it lies
      // within the first POSTO - 1 + length(SUB) - 1 characters.
      POSTO = oracle::POSRL(SUB, STR2, static_cast<BYTE>(POSTO + SUB.length() - 2));
    }
    if (POSTO == 0) break;
  }
  if (N == 0 || POSTO == 0) return STRINGA;
  kumel32::delete_range(STRINGA, POSTO, SUB.length());
  kumel32::insert_at(STR, STRINGA, POSTO);
  return STRINGA;
}

}  // namespace oracle
