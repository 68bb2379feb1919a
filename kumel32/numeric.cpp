#include "kumel32/numeric.h"

#include "kumel32/transforms.h"

namespace kumel32 {

namespace {

// pi to the 64-bit significand of the x87 (the value FLDPI loads).
constexpr long double kPi = 3.14159265358979323846264338327950288L;

// A value rounded to a REAL. On x87 code a plain conversion may stay in an
// extended register; a store to memory rounds it.
REAL stored(long double x) {
  volatile REAL r = static_cast<REAL>(x);
  return r;
}

}  // namespace

BOOLEAN ISINT(REAL X) {
  REAL magnitude = X < 0 ? -X : X;
  if (!(magnitude < 32767.0)) return false;  // NaN fails here too
  INTEGER whole = static_cast<INTEGER>(X);   // towards zero, in range now
  return static_cast<REAL>(whole) == X;
}

REAL SIGN(REAL R) {
  if (R > 0) return 1.0;
  if (R < 0) return -1.0;
  if (R != R) return 1.0;
  return 0.0;
}

REAL FACT(INTEGER N) {
  if (N < 0 || N > 33) return -1.0;
  // Each product is rounded to a REAL: the store does it on x87 code, which
  // could otherwise carry an extended product into the next step. A factor
  // has at most 6 bits, so the extended product itself is exact and rounding
  // it once gives the REAL product.
  volatile REAL product = 1.0;
  for (INTEGER i = 2; i <= N; ++i) product = product * i;
  return product;
}

REAL DEGTORAD(REAL GR) {
  long double quotient = static_cast<long double>(GR) / 180;
  return stored(quotient * kPi);
}

REAL RADTODEG(REAL RAD) {
  long double degrees = static_cast<long double>(RAD) * 180 / kPi;
  // Halfway between the largest REAL and 2^1024 and beyond rounds to an
  // infinity; say so rather than leave the conversion to the compiler.
  constexpr long double kOverflow = 0x1.fffffffffffff8p1023L;
  if (degrees >= kOverflow) return __builtin_huge_val();
  if (degrees <= -kOverflow) return -__builtin_huge_val();
  return stored(degrees);
}

ShortString DIM_PUNTO(LONGINT NUM) {
  const bool NEGATIVO = NUM < 0;
  // The digits of the magnitude; 2147483648 for the most negative LONGINT.
  uint32_t magnitude = NEGATIVO ? 0u - static_cast<uint32_t>(NUM) : static_cast<uint32_t>(NUM);
  uint8_t digits[10];
  const uint8_t* d = decimal_digits(magnitude, digits + sizeof digits);
  unsigned left = static_cast<unsigned>(digits + sizeof digits - d);
  // A point before every group of three counted from the right.
  ShortString out{ShortString::Unfilled()};
  uint8_t* o = out.data();
  if (NEGATIVO) *o++ = '-';
  while (left > 0) {
    *o++ = *d++;
    if (--left != 0 && left % 3 == 0) *o++ = '.';
  }
  out.set_length(static_cast<unsigned>(o - out.data()));
  return out;
}

}  // namespace kumel32
