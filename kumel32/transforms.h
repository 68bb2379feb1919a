// Simple string transforms: trimming, reversing, copying a stretch that ends
// at a position, number to text, string to a zero-terminated buffer, swaps of
// the basic types, widening and narrowing of integers, two character classes.
// None of them fails or keeps state, except the one buffer STRINGTOPCHAR
// hands out. Strings are taken by reference where nothing the routine writes
// can be one of them (each result is built apart from its input), which
// keeps the meaning of value parameters.
#pragma once

#include "kumel32/shortstring.h"

namespace kumel32 {

// A pointer to single-byte characters ended by a zero byte.
using PCHAR = char*;

// The blanks that trimming removes: space (20h) and tab (09h), nothing else
// (a line feed or a zero byte is kept).
// NOSPACER: STR without the blanks at its end. NOSPACEL: without those at its
// start. Blanks inside the string stay; a string of blanks becomes "".
ShortString NOSPACER(const ShortString& STR);
ShortString NOSPACEL(const ShortString& STR);

// The characters of STR in reverse order; "" and one character stay as they
// are. REVERSE does the same in the caller's variable.
ShortString FREVERSE(const ShortString& STR);
void REVERSE(ShortString& STR);

// At most COUNT characters of STR that end at position START, in their order:
// the stretch max(1, START - COUNT + 1) .. START. A START past the last
// character gives "" (even though shorter stretches exist), as do a START or
// a COUNT below 1.
ShortString COPYRL(const ShortString& STR, INTEGER START, INTEGER COUNT);

// I in decimal: a leading "-" when negative, no blanks, no leading zeros; at
// most 11 characters ("-2147483648").
ShortString INTTOSTR(LONGINT I);

// The characters of S followed by a zero byte, in a 256-byte buffer the
// library keeps: the text stays readable until the next call of
// STRINGTOPCHAR, which overwrites it (copy it out to keep it longer; there is
// nothing to release). A zero byte inside S ends the text early for a reader.
PCHAR STRINGTOPCHAR(const ShortString& S);

// Swap the two variables; passing one variable as both leaves it unchanged.
void EXCHANGEINTEGER(INTEGER& A, INTEGER& B);
void EXCHANGELONGINT(LONGINT& A, LONGINT& B);
void EXCHANGEBYTE(BYTE& A, BYTE& B);
void EXCHANGECHAR(CHAR& A, CHAR& B);

// The same value, sign included.
LONGINT TOLONGINT(INTEGER X);

// The decimal digits of V written backwards from `end`; returns where they
// begin (at most 10 of them). Shared by INTTOSTR and DIM_PUNTO.
uint8_t* decimal_digits(uint32_t v, uint8_t* end);

// The low 8 bits of L: L mod 256 for L >= 0, and for a negative L the byte of
// its two's complement (-1 gives 255, -256 gives 0), so every L has a byte.
BYTE TOBYTE(LONGINT L);

// 1 for true, 0 for false.
BYTE BOOL(BOOLEAN B);

// LETTERS: A to Z and a to z only (the accented letters of code page 437 are
// not letters here). DIGITS: 0 to 9 only.
BOOLEAN LETTERS(CHAR C);
BOOLEAN DIGITS(CHAR C);

}  // namespace kumel32
