#include "kumel32/strings.h"

namespace kumel32 {

ShortString UPSTR(ShortString STR) {
  for (int i = 1; i <= STR.length(); ++i) STR.at(i) = upcase(STR[i]);
  return STR;
}

CHAR LOWCASE(CHAR C) { return (C >= 'A' && C <= 'Z') ? static_cast<CHAR>(C + 32) : C; }

ShortString LOWSTR(ShortString STR) {
  for (int i = 1; i <= STR.length(); ++i) STR.at(i) = LOWCASE(STR[i]);
  return STR;
}

ShortString FDELETE(ShortString STR, INTEGER INDEX, INTEGER COUNT) {
  delete_range(STR, INDEX, COUNT);
  return STR;
}

ShortString SINGLE(ShortString STR) {
  // Keep a character only if it has not been kept before: the same result as
  // deleting every later repeat, in one pass.
  bool seen[256] = {};
  unsigned kept = 0;
  uint8_t* p = STR.data();
  for (unsigned i = 0; i < STR.length(); ++i) {
    if (seen[p[i]]) continue;
    seen[p[i]] = true;
    p[kept++] = p[i];
  }
  STR.set_length(kept);
  return STR;
}

REAL MIN(REAL A, REAL B) { return A < B ? A : B; }
REAL MAX(REAL A, REAL B) { return B >= A ? B : A; }

namespace {

// Smallest position in s of any character of the separator set; 0 if none.
int first_separator(const ShortString& s, const ShortString& separators) {
  int best = 0;
  for (int k = 1; k <= separators.length(); ++k) {
    int p = pos_of(separators[k], s);
    if (p == 0) continue;
    if (best == 0 || p < best) best = p;
    if (best == 1) break;
  }
  return best;
}

}  // namespace

void TESTA_CODA(ShortString STR, ShortString INS, ShortString& TESTA, ShortString& CODA) {
  // STR and INS are this routine's own copies, taken before TESTA and CODA
  // are touched: the callers pass one variable as STR and TESTA.
  INS = SINGLE(INS);
  TESTA = ShortString();
  CODA = ShortString();
  if (STR.length() < 2 || INS.empty()) {
    TESTA = STR;
    return;
  }
  int pos1 = first_separator(STR, INS);
  if (pos1 == 0) {
    TESTA = STR;
    return;
  }
  if (pos1 > 1) {
    TESTA = copy_range(STR, 1, pos1 - 1);
    CODA = copy_range(STR, pos1, 255);
    return;
  }
  int p = first_separator(FDELETE(STR, static_cast<INTEGER>(pos1), 1), INS);
  if (p == 0) {
    TESTA = STR;
    return;
  }
  int pos2 = p + 1;
  TESTA = copy_range(STR, 1, pos2 - 1);
  CODA = copy_range(STR, pos2, 255);
}

}  // namespace kumel32
