#include "kumel32/charset.h"

#include "kumel32/strings.h"

namespace kumel32 {

namespace {

// Membership of each byte value in a string.
struct ByteSet {
  bool has[256];
  explicit ByteSet(const ShortString& s) : has() {
    for (unsigned i = 0, n = s.length(); i < n; ++i) has[s.data()[i]] = true;
  }
};

}  // namespace

ShortString UNION(const ShortString& S1, const ShortString& S2) {
  const ShortString a = SINGLE(S1), b = SINGLE(S2);
  if (a.length() + b.length() >= 256) return ShortString();
  // a has no repeats: its members, then those of b that a lacks.
  const ByteSet in_a(a);
  ShortString out = a;
  for (unsigned i = 0; i < b.length(); ++i)
    if (!in_a.has[b.data()[i]]) out.push_back(b.data()[i]);
  return out;
}

ShortString INTERSECTION(const ShortString& S1, const ShortString& S2) {
  const ShortString a = SINGLE(S1), b = SINGLE(S2);
  const bool a_smaller = a.length() <= b.length();
  const ShortString& small = a_smaller ? a : b;
  const ByteSet in_other(a_smaller ? b : a);
  ShortString S3{ShortString::Unfilled()};
  for (unsigned i = 0; i < small.length(); ++i)
    if (in_other.has[small.data()[i]]) S3.push_back(small.data()[i]);
  return S3;
}

void EXCHANGESTR(ShortString& S1, ShortString& S2) {
  ShortString S3 = S1;
  S1 = S2;
  S2 = S3;
}

ShortString FREECHAR(const ShortString& C, const ShortString& S) {
  // Removing the characters of C one after another leaves the same as
  // removing all of them in one pass.
  const ByteSet removed(C);
  ShortString out{ShortString::Unfilled()};
  uint8_t* q = out.data();
  for (const uint8_t *p = S.data(), *end = p + S.length(); p != end; ++p)
    if (!removed.has[*p]) *q++ = *p;
  out.set_length(static_cast<unsigned>(q - out.data()));
  return out;
}

}  // namespace kumel32
