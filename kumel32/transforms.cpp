#include "kumel32/transforms.h"

namespace kumel32 {

namespace {

bool is_blank(uint8_t c) { return c == ' ' || c == '\t'; }

// The buffer behind STRINGTOPCHAR: zero-initialised storage, no constructor.
char pchar_buffer[256];

}  // namespace

ShortString NOSPACER(ShortString STR) {
  const uint8_t* begin = STR.data();
  const uint8_t* end = begin + STR.length();
  while (end != begin && is_blank(end[-1])) --end;
  STR.set_length(static_cast<unsigned>(end - begin));
  return STR;
}

ShortString NOSPACEL(ShortString STR) {
  const uint8_t* begin = STR.data();
  const uint8_t* end = begin + STR.length();
  const uint8_t* first = begin;
  while (first != end && is_blank(*first)) ++first;
  STR.assign(first, static_cast<unsigned>(end - first));
  return STR;
}

ShortString FREVERSE(ShortString STR) {
  REVERSE(STR);
  return STR;
}

void REVERSE(ShortString& STR) {
  int n = STR.length();
  for (int i = 1; i <= n / 2; ++i) EXCHANGECHAR(STR.at(i), STR.at(n - i + 1));
}

ShortString COPYRL(ShortString STR, INTEGER START, INTEGER COUNT) {
  int start = START;
  int count = COUNT;
  if (start < 1 || start > STR.length() || count < 1) return ShortString();
  int first = start - count + 1;
  if (first < 1) first = 1;
  return copy_range(STR, first, start - first + 1);
}

ShortString INTTOSTR(LONGINT I) {
  // Digits of the magnitude, taken unsigned so the smallest LONGINT has one.
  uint32_t magnitude = I < 0 ? 0u - static_cast<uint32_t>(I) : static_cast<uint32_t>(I);
  uint8_t digits[10];
  unsigned n = 0;
  do {
    digits[n++] = static_cast<uint8_t>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  ShortString out;
  if (I < 0) out.push_back('-');
  while (n > 0) out.push_back(digits[--n]);
  return out;
}

PCHAR STRINGTOPCHAR(ShortString S) {
  unsigned n = S.length();
  for (unsigned i = 0; i < n; ++i) pchar_buffer[i] = static_cast<char>(S.data()[i]);
  pchar_buffer[n] = '\0';
  return pchar_buffer;
}

namespace {
// A in a temporary, B into A, the temporary into B: one variable passed as
// both stays as it was.
template <typename T>
void exchange(T& A, T& B) {
  T t = A;
  A = B;
  B = t;
}
}  // namespace

void EXCHANGEINTEGER(INTEGER& A, INTEGER& B) { exchange(A, B); }
void EXCHANGELONGINT(LONGINT& A, LONGINT& B) { exchange(A, B); }
void EXCHANGEBYTE(BYTE& A, BYTE& B) { exchange(A, B); }
void EXCHANGECHAR(CHAR& A, CHAR& B) { exchange(A, B); }

LONGINT TOLONGINT(INTEGER X) { return X; }

BYTE TOBYTE(LONGINT L) { return static_cast<BYTE>(static_cast<uint32_t>(L) & 0xFFu); }

BYTE BOOL(BOOLEAN B) { return B ? 1 : 0; }

BOOLEAN LETTERS(CHAR C) {
  CHAR up = upcase(C);
  return up >= 'A' && up <= 'Z';
}

BOOLEAN DIGITS(CHAR C) { return C >= '0' && C <= '9'; }

}  // namespace kumel32
