/*
 * Checks the numeric routines (whole-number test, sign, factorial, degrees and radians, integers
 * with points between thousands) against tables of worked values. REAL results in the tables are
 * compared bit by bit through bits_of, with NaN results tested apart. The factorial and the number
 * formatting are also compared with oracle versions. A last test feeds seeded random input to the
 * same routines and checks the range of what comes back.
 */
#include "kumel32/numeric.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "oracles/numeric.h"
#include "support.h"

using namespace kumel32;

namespace {

using test_support::str;

// Copying the bytes is the defined way to see a double's representation; reading it through a cast
// pointer would break the aliasing rules.
uint64_t bits_of(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

// Equality of the bits, so -0 and the last bit of a rounding count.
#define EXPECT_SAME_REAL(got, want) EXPECT_EQ(bits_of(got), bits_of(want)) << (got) << " vs " << (want)

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(Isint, WholeNumbersBelow32767) {
  // Both ends are open: 32766 passes and 32767 does not, with either sign. Negative zero counts as
  // whole.
  for (double x : {3.0, -2.0, 0.0, -0.0, 32766.0, -32766.0, 1.0}) {
    SCOPED_TRACE(x);
    EXPECT_TRUE(ISINT(x));
  }
  for (double x : {3.5, -0.5, 32767.0, -32767.0, 40000.0, 1e10, 32766.5, 1e-300, kNan, kInf, -kInf, 1e300}) {
    SCOPED_TRACE(x);
    EXPECT_FALSE(ISINT(x));
  }
}

TEST(Sign, ThreeWaysAndNan) {
  EXPECT_SAME_REAL(SIGN(5.0), 1.0);
  EXPECT_SAME_REAL(SIGN(-0.1), -1.0);
  EXPECT_SAME_REAL(SIGN(0.0), 0.0);
  EXPECT_SAME_REAL(SIGN(-0.0), 0.0);  // positive zero comes back
  EXPECT_SAME_REAL(SIGN(kNan), 1.0);
  EXPECT_SAME_REAL(SIGN(-kInf), -1.0);
  // The smallest positive subnormal still has sign 1, so the comparison is with exact zero and has
  // no tolerance.
  EXPECT_SAME_REAL(SIGN(4.9e-324), 1.0);
}

TEST(Fact, ProductsInOrder) {
  struct Row { int n; double want; };
  // Valid arguments are 0 to 33, and -1.0 marks the rest. Up to 22 the product fits a REAL
  // exactly; 23! has an odd part of about 4.9e16, above 2^53, so from there on rounding enters.
  const Row rows[] = {{0, 1.0}, {1, 1.0}, {5, 120.0}, {20, 2.43290200817664e18}, {22, 1.1240007277776077e21},
                      {23, 2.585201673888498e22}, {33, 8.683317618811886e36}, {34, -1.0}, {-1, -1.0},
                      {-32768, -1.0}, {32767, -1.0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.n);
    EXPECT_SAME_REAL(FACT(INTEGER(r.n)), r.want);
  }
  for (int n = 0; n <= 35; ++n) EXPECT_SAME_REAL(FACT(INTEGER(n)), oracle::FACT(n));
}

// The rows beyond the worked examples were worked out with exact fractions,
// rounding each step to a 64-bit significand and the result to 53 bits.
TEST(Angles, ExtendedIntermediatesDecideTheLastBit) {
  struct Row { const char* what; double got, want; };
  // The largest REAL, about 1.797e308, divided by 57.2958 is about 3.137e306. That is why 3.1e306
  // converts to a finite number of degrees and -3.2e306 overflows to minus infinity.
  const Row rows[] = {
      {"DEGTORAD 180", DEGTORAD(180), 3.141592653589793},
      {"DEGTORAD 90", DEGTORAD(90), 1.5707963267948966},
      {"DEGTORAD 1", DEGTORAD(1), 0.017453292519943295},
      // 64-bit arithmetic would give ...988 here.
      {"DEGTORAD -30", DEGTORAD(-30), -0.5235987755982989},
      {"DEGTORAD 0", DEGTORAD(0), 0.0},
      {"RADTODEG 1", RADTODEG(1), 57.29577951308232},
      {"RADTODEG 0.5", RADTODEG(0.5), 28.64788975654116},
      {"RADTODEG pi", RADTODEG(3.141592653589793), 180.0},
      {"RADTODEG -pi/2", RADTODEG(-1.5707963267948966), -90.0},
      {"RADTODEG of the largest REAL", RADTODEG(std::numeric_limits<double>::max()), kInf},
      {"RADTODEG just in range", RADTODEG(3.1e306), 1.7761691649055518e308},
      {"RADTODEG just out of range", RADTODEG(-3.2e306), -kInf},
      {"DEGTORAD of the largest REAL", DEGTORAD(std::numeric_limits<double>::max()), 3.137566414384587e306},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_SAME_REAL(r.got, r.want);
  }
  // NaNs are tested apart because their bits may differ from one NaN to another.
  EXPECT_TRUE(std::isnan(DEGTORAD(kNan)));
  EXPECT_TRUE(std::isnan(RADTODEG(kNan)));
}

TEST(DimPunto, PointsBetweenGroupsOfThree) {
  struct Row { LONGINT n; const char* want; };
  // The minus sign is no digit of a group: -100000 gives "-100.000", with no point after the sign.
  // INT32_MIN has no positive counterpart in 32 bits, so a plain negation would not do for it.
  const Row rows[] = {
      {0, "0"}, {7, "7"}, {999, "999"}, {1000, "1.000"}, {123456, "123.456"}, {1234567, "1.234.567"},
      {2147483647, "2.147.483.647"}, {-5, "-5"}, {-999, "-999"}, {-1000, "-1.000"}, {-100000, "-100.000"},
      {INT32_MIN, "-2.147.483.648"}, {10, "10"}, {100000, "100.000"}, {-12, "-12"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.want);
    EXPECT_EQ(str(DIM_PUNTO(r.n)), r.want);
    // The oracle has to pass the same rows, since the random test below relies on it.
    EXPECT_EQ(str(oracle::DIM_PUNTO(r.n)), r.want);
  }
}

// Random bit patterns for REAL (NaNs, infinities, subnormals included) and
// random integers: no fault, results in their ranges, DIM_PUNTO as its
// literal algorithm writes it.
TEST(Numeric, ArbitraryInputStaysInRange) {
  std::mt19937_64 rng(31);
  for (int round = 0; round < 5000; ++round) {
    uint64_t u = rng();
    double x;
    std::memcpy(&x, &u, sizeof x);
    // Random bit patterns are hardly ever whole numbers below 32767, so every fourth round takes a
    // value from -40000 to 39999 divided by 1 to 4, which reaches both answers of ISINT.
    if (round % 4 == 0) x = double(int64_t(rng() % 80000) - 40000) / double(1 + rng() % 4);
    bool whole = ISINT(x);
    if (whole) {
      EXPECT_EQ(x, std::trunc(x));
      EXPECT_LT(std::fabs(x), 32767.0);
    }
    double s = SIGN(x);
    EXPECT_TRUE(s == 1.0 || s == -1.0 || (s == 0.0 && !std::signbit(s)));
    double r = DEGTORAD(x), d = RADTODEG(x);
    // Going to radians makes a number smaller, so finite stays finite. Going to degrees can
    // overflow, so there just the NaNs are matched.
    EXPECT_EQ(std::isfinite(r), std::isfinite(x));
    EXPECT_EQ(std::isnan(d), std::isnan(x));
    INTEGER n = INTEGER(rng());
    double f = FACT(n);
    EXPECT_TRUE(f == -1.0 || (n >= 0 && n <= 33 && f >= 1.0));
    LONGINT v = LONGINT(rng());
    ShortString p = DIM_PUNTO(v);
    ASSERT_EQ(p, oracle::DIM_PUNTO(v));
    ASSERT_LE(p.length(), 14);
  }
}

}  // namespace
