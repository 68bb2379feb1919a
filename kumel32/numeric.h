// Numeric routines: whole-number test, sign, factorial, degrees and radians,
// and whole numbers written with a point between groups of three digits.
// Pure functions. The angle conversions keep their intermediate values in
// x87 extended precision (64-bit significand, round to nearest) and round to
// a REAL only at the end, so their last bit is the same on every build.
#pragma once

#include "kumel32/shortstring.h"
#include "kumel32/strings.h"

namespace kumel32 {

// True when |X| < 32767 and X has no fractional part: whole numbers from
// -32766 to 32766, -0 included. 32767 itself, infinities and NaN give false.
BOOLEAN ISINT(REAL X);

// 1.0 for R > 0, -1.0 for R < 0, 0.0 otherwise (-0 gives 0.0); a NaN gives
// 1.0.
REAL SIGN(REAL R);

// N! for N from 0 to 33, multiplying 2, 3, ..., N in that order with each
// product rounded to a REAL (exact up to 22!; 33! = 8.683317618811886e36).
// -1.0 for any other N, although a REAL could hold up to 170!.
REAL FACT(INTEGER N);

// GR / 180 * pi, with pi and both steps in extended precision: -30 gives
// -0.5235987755982989 (all in 64-bit arithmetic it would end in ...88).
REAL DEGTORAD(REAL GR);

// RAD * 180 / pi, the same way; the REAL nearest pi gives 180.0. An angle
// whose value in degrees is beyond the range of a REAL (|RAD| above about
// 3.1375e306) gives an infinity of its sign, as the rounding of so large a
// value gives it.
REAL RADTODEG(REAL RAD);

// NUM in decimal with "." between groups of three digits counted from the
// right and a leading "-" when negative: 1234567 gives 1.234.567, -1000
// gives -1.000, -2147483648 gives -2.147.483.648 (at most 14 characters).
ShortString DIM_PUNTO(LONGINT NUM);

}  // namespace kumel32
