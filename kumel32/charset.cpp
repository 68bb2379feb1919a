#include "kumel32/charset.h"

#include "kumel32/strings.h"

namespace kumel32 {

namespace {

// Membership of each byte value in a string.
struct ByteSet {
  bool has[256];
  explicit ByteSet(const ShortString& s) : has() {
    for (unsigned i = 0; i < s.length(); ++i) has[s.data()[i]] = true;
  }
};

}  // namespace

ShortString UNION(ShortString S1, ShortString S2) {
  S1 = SINGLE(S1);
  S2 = SINGLE(S2);
  if (S1.length() + S2.length() >= 256) return ShortString();
  return SINGLE(concat(S1, S2));
}

ShortString INTERSECTION(ShortString S1, ShortString S2) {
  S1 = SINGLE(S1);
  S2 = SINGLE(S2);
  if (S1.length() > S2.length()) EXCHANGESTR(S1, S2);
  const ByteSet in_s2(S2);
  ShortString S3;
  for (unsigned i = 0; i < S1.length(); ++i)
    if (in_s2.has[S1.data()[i]]) S3.push_back(S1.data()[i]);
  return S3;
}

void EXCHANGESTR(ShortString& S1, ShortString& S2) {
  ShortString S3 = S1;
  S1 = S2;
  S2 = S3;
}

ShortString FREECHAR(ShortString C, ShortString S) {
  // Removing the characters of C one after another leaves the same as
  // removing all of them in one pass.
  const ByteSet removed(C);
  unsigned kept = 0;
  uint8_t* p = S.data();
  for (unsigned i = 0; i < S.length(); ++i)
    if (!removed.has[p[i]]) p[kept++] = p[i];
  S.set_length(kept);
  return S;
}

}  // namespace kumel32
