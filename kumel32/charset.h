// Character-set strings: a ShortString whose characters are the members of a
// set, each a byte value (so a and A are different members). The order of
// every result is fixed below and callers may rely on it. UNION, INTERSECTION
// and FREECHAR only read their strings and build the result apart, so they
// take them by reference with the meaning of value parameters.
#pragma once

#include "kumel32/shortstring.h"

namespace kumel32 {

// Every character of S1 or S2 once: the members of S1 in their order of first
// occurrence, then those of S2 not in S1, in theirs. Empty when the two sets
// (each without repeats) have 256 or more members between them, shared ones
// counted twice: the test is made before joining, so a set of 200 and 56 of
// the same characters gives "" although their union would fit.
ShortString UNION(const ShortString& S1, const ShortString& S2);

// Every character that occurs in both, once, in the order of the smaller set
// (each taken without repeats), and of S1 when the two are the same size.
ShortString INTERSECTION(const ShortString& S1, const ShortString& S2);

// Swaps the two variables; one variable passed as both stays as it is.
void EXCHANGESTR(ShortString& S1, ShortString& S2);

// S without any of the characters of C; the rest keep their order and their
// repeats. An empty C returns S as it is.
ShortString FREECHAR(const ShortString& C, const ShortString& S);

}  // namespace kumel32
