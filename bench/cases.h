// The worst-case inputs of the string, search, wildcard, character-set and
// numeric routines, each with the library call and the call of its literal
// transcription (tests/unit/oracles). Shared by the Google Benchmark binary
// (time per call, both sides) and by the instruction-count driver (library
// side, run under callgrind in an i386 build).
//
// A case whose routine has no transcription (the library is already the
// literal algorithm: swaps, widening, character classes, ISINT, SIGN, the
// angle conversions) leaves `literal` empty.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kumel32/charset.h"
#include "kumel32/numeric.h"
#include "kumel32/search.h"
#include "kumel32/strings.h"
#include "kumel32/transforms.h"
#include "kumel32/wildcard.h"
#include "oracles/charset.h"
#include "oracles/numeric.h"
#include "oracles/search.h"
#include "oracles/transforms.h"
#include "oracles/wildcard.h"

namespace bench {

using kumel32::ShortString;

// Keeps a result alive so the call is not optimised away.
template <class T>
inline void keep(const T& value) {
  asm volatile("" : : "r"(&value) : "memory");
}

struct Case {
  std::string name;   // routine/what
  std::string input;  // the input, in words
  std::function<void()> library;
  std::function<void()> literal;
  // False for an input chosen as the heaviest for the library rather than
  // for the transcription (its ratio is no speed-up figure).
  bool literal_worst = true;
};

inline ShortString bytes(const std::string& s) { return ShortString(s.data(), s.size()); }
inline std::string run(int n, char c) { return std::string(n, c); }
inline std::string distinct(int first, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out.push_back(char(first + i));
  return out;
}

#define KUMEL_CALL(expr) [=]() mutable { auto r = (expr); keep(r); }

inline std::vector<Case> all_cases() {
  using namespace kumel32;
  std::vector<Case> c;
  const ShortString blanks = bytes(run(255, ' '));
  const ShortString full = bytes(distinct(1, 255));
  const ShortString a255 = bytes(run(255, 'a'));

  // Transforms.
  c.push_back({"NOSPACER", "255 blanks", KUMEL_CALL(NOSPACER(blanks)), KUMEL_CALL(oracle::NOSPACER(blanks))});
  c.push_back({"NOSPACEL", "255 blanks", KUMEL_CALL(NOSPACEL(blanks)), KUMEL_CALL(oracle::NOSPACEL(blanks))});
  c.push_back({"FREVERSE", "255 characters", KUMEL_CALL(FREVERSE(full)), KUMEL_CALL(oracle::FREVERSE(full))});
  c.push_back({"REVERSE", "255 characters",
               [=]() mutable { ShortString s = full; REVERSE(s); keep(s); },
               [=]() mutable { ShortString s = full; oracle::REVERSE(s); keep(s); }});
  c.push_back({"COPYRL", "255 characters, START 255, COUNT 255", KUMEL_CALL(COPYRL(full, 255, 255)),
               KUMEL_CALL(oracle::COPYRL(full, 255, 255))});
  c.push_back({"INTTOSTR", "-2147483648", KUMEL_CALL(INTTOSTR(INT32_MIN)), KUMEL_CALL(oracle::INTTOSTR(INT32_MIN))});
  c.push_back({"STRINGTOPCHAR", "255 characters", KUMEL_CALL(STRINGTOPCHAR(full)), nullptr});
  c.push_back({"EXCHANGEINTEGER", "two values",
               [] { INTEGER a = 1, b = 2; EXCHANGEINTEGER(a, b); keep(a); keep(b); }, nullptr});
  c.push_back({"EXCHANGELONGINT", "two values",
               [] { LONGINT a = 1, b = 2; EXCHANGELONGINT(a, b); keep(a); keep(b); }, nullptr});
  c.push_back({"EXCHANGEBYTE", "two values", [] { BYTE a = 1, b = 2; EXCHANGEBYTE(a, b); keep(a); keep(b); }, nullptr});
  c.push_back({"EXCHANGECHAR", "two values", [] { CHAR a = 1, b = 2; EXCHANGECHAR(a, b); keep(a); keep(b); }, nullptr});
  c.push_back({"TOLONGINT", "-32768", KUMEL_CALL(TOLONGINT(-32768)), nullptr});
  c.push_back({"TOBYTE", "-1", KUMEL_CALL(TOBYTE(-1)), nullptr});
  c.push_back({"BOOL", "true", KUMEL_CALL(BOOL(true)), nullptr});
  c.push_back({"LETTERS", "'z'", KUMEL_CALL(LETTERS('z')), nullptr});
  c.push_back({"DIGITS", "'9'", KUMEL_CALL(DIGITS('9')), nullptr});

  // Search: a pattern of 129 characters, a..ab, in 255 a's. Every piece of 32
  // but the last matches everywhere, so the library reads the text five
  // times; the literal algorithms compare long pieces at every position.
  const ShortString long_pattern = bytes(run(128, 'a') + "b");
  const ShortString a1 = "a", b1 = "b";
  c.push_back({"POSRL", "a..ab (129) in 255 a, START 255", KUMEL_CALL(POSRL(long_pattern, a255, 255)),
               KUMEL_CALL(oracle::POSRL(long_pattern, a255, 255))});
  c.push_back({"POSSTART", "a..ab (129) in 255 a, START 1", KUMEL_CALL(POSSTART(long_pattern, a255, 1)),
               KUMEL_CALL(oracle::POSSTART(long_pattern, a255, 1))});
  c.push_back({"CONTA", "a..ab (129) in 255 a, START 1, B true", KUMEL_CALL(CONTA(long_pattern, a255, 1, true)),
               KUMEL_CALL(oracle::CONTA(long_pattern, a255, 1, true))});
  // A pattern the text repeats: every start passes the rare-byte filter.
  const ShortString a129 = bytes(run(129, 'a'));
  c.push_back({"CONTA/periodic", "a..a (129) in 255 a, START 1, B true", KUMEL_CALL(CONTA(a129, a255, 1, true)),
               KUMEL_CALL(oracle::CONTA(a129, a255, 1, true)), false});
  c.push_back({"SOSTITUISCILR/passes", "N 255, a by b in 255 a", KUMEL_CALL(SOSTITUISCILR(255, a1, b1, a255)),
               KUMEL_CALL(oracle::SOSTITUISCILR(255, a1, b1, a255))});
  c.push_back({"SOSTITUISCILR/long", "N 1, a..ab (129) by b in 255 a",
               KUMEL_CALL(SOSTITUISCILR(1, long_pattern, b1, a255)),
               KUMEL_CALL(oracle::SOSTITUISCILR(1, long_pattern, b1, a255))});
  c.push_back({"SOSTITUISCIRL/passes", "N 255, a by b in 255 a", KUMEL_CALL(SOSTITUISCIRL(255, a1, b1, a255)),
               KUMEL_CALL(oracle::SOSTITUISCIRL(255, a1, b1, a255))});
  c.push_back({"SOSTITUISCIRL/long", "N 1, a..ab (129) by b in 255 a",
               KUMEL_CALL(SOSTITUISCIRL(1, long_pattern, b1, a255)),
               KUMEL_CALL(oracle::SOSTITUISCIRL(1, long_pattern, b1, a255))});

  // Wildcard search. The passes of the literal algorithms cost most with a
  // pattern of about a third of the text that almost matches everywhere.
  const ShortString near = bytes(run(42, 'a') + "?" + run(41, 'a') + "b");
  const ShortString near_long = bytes(run(127, 'a') + "?b");
  c.push_back({"POSJOLLY/passes", "a..a?a..ab (85) in 255 a, START 1", KUMEL_CALL(POSJOLLY(near, a255, 1)),
               KUMEL_CALL(oracle::POSJOLLY(near, a255, 1))});
  c.push_back({"POSJOLLY/long", "a..a?b (129) in 255 a, START 1", KUMEL_CALL(POSJOLLY(near_long, a255, 1)),
               KUMEL_CALL(oracle::POSJOLLY(near_long, a255, 1))});
  // "?" on both sides: the attempts that paint find matches further on. The
  // heaviest input found for the library (by search over such families).
  std::string jokers_text;
  while (jokers_text.size() < 255) jokers_text += "b?";
  jokers_text.resize(255);
  std::string jokers_pattern;
  while (jokers_pattern.size() < 129) jokers_pattern += "?b";
  jokers_pattern.resize(129);
  const ShortString jt = bytes(jokers_text), jp = bytes(jokers_pattern);
  c.push_back({"POSJOLLY/jokers", "?b?b..? (129) in b?b?..b (255), START 1", KUMEL_CALL(POSJOLLY(jp, jt, 1)),
               KUMEL_CALL(oracle::POSJOLLY(jp, jt, 1)), false});
  c.push_back({"POSJOLLYRL/passes", "a..a?a..ab (85) in 255 a, START 255", KUMEL_CALL(POSJOLLYRL(near, a255, 255)),
               KUMEL_CALL(oracle::POSJOLLYRL(near, a255, 255))});
  c.push_back({"POSJOLLYRL/long", "a..a?b (129) in 255 a, START 255", KUMEL_CALL(POSJOLLYRL(near_long, a255, 255)),
               KUMEL_CALL(oracle::POSJOLLYRL(near_long, a255, 255))});

  // Character sets: 255 different characters make the literal SINGLE compare
  // every pair, and FREECHAR rebuild the string once per character.
  const ShortString low = bytes(distinct(1, 128)), high = bytes(distinct(129, 127));
  const ShortString backwards = kumel32::FREVERSE(full);
  c.push_back({"UNION", "128 and 127 different characters", KUMEL_CALL(UNION(low, high)),
               KUMEL_CALL(oracle::UNION(low, high))});
  c.push_back({"INTERSECTION", "255 different characters, both ways", KUMEL_CALL(INTERSECTION(full, backwards)),
               KUMEL_CALL(oracle::INTERSECTION(full, backwards))});
  c.push_back({"FREECHAR", "255 characters from 255 characters", KUMEL_CALL(FREECHAR(backwards, full)),
               KUMEL_CALL(oracle::FREECHAR(backwards, full))});
  c.push_back({"EXCHANGESTR", "two strings of 255",
               [=]() mutable { ShortString x = full, y = a255; EXCHANGESTR(x, y); keep(x); keep(y); },
               [=]() mutable { ShortString x = full, y = a255; oracle::EXCHANGESTR(x, y); keep(x); keep(y); }});

  // Numeric routines.
  c.push_back({"ISINT", "-32766.0", KUMEL_CALL(ISINT(-32766.0)), nullptr});
  c.push_back({"SIGN", "NaN", KUMEL_CALL(SIGN(__builtin_nan(""))), nullptr});
  c.push_back({"FACT", "33", KUMEL_CALL(FACT(33)), KUMEL_CALL(oracle::FACT(33))});
  c.push_back({"DEGTORAD", "-30", KUMEL_CALL(DEGTORAD(-30)), nullptr});
  c.push_back({"RADTODEG", "the REAL nearest pi", KUMEL_CALL(RADTODEG(3.141592653589793)), nullptr});
  c.push_back({"DIM_PUNTO", "-2147483648", KUMEL_CALL(DIM_PUNTO(INT32_MIN)), KUMEL_CALL(oracle::DIM_PUNTO(INT32_MIN))});
  return c;
}

#undef KUMEL_CALL

}  // namespace bench
