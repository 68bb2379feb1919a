// ShortString: the one string type of the library and the programs.
//
// A length byte followed by up to 255 single-byte characters (code page 437),
// positions counted from 1. The primitive operations below are the rules every
// routine of the library builds on; they never fail and never overrun: a
// start, a count or a result outside the string is cut to what lies inside.
//
// BasicShortString<N> is a string variable declared N characters long: what is
// stored into it is cut at N characters. ShortString is the full 255.
//
// Header-only and freestanding: no heap, no C library, no global constructors
// (the default constructor is constexpr, so a global string is built by the
// compiler, not at start-up), so it builds unchanged into the DOS image.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace kumel32 {

using BYTE = uint8_t;
using WORD = uint16_t;
using INTEGER = int16_t;
using LONGINT = int32_t;
using BOOLEAN = bool;
using CHAR = uint8_t;

template <unsigned Capacity>
class BasicShortString {
  static_assert(Capacity >= 1 && Capacity <= 255, "a short string holds 1 to 255 characters");

 public:
  static constexpr unsigned kCapacity = Capacity;

  // constexpr keeps global strings out of the start-up's constructor list.
  // A constexpr constructor must initialise one member of the union; the
  // compiler then clears the rest of it too (see Unfilled below).
  constexpr BasicShortString() : length_(0), unset_(0) {}

  // An empty string whose characters are left as they are, for a result
  // about to be written in place: the compiler clears the rest of the union
  // behind the constexpr constructor, 255 bytes, which this one does not.
  struct Unfilled {};
  explicit BasicShortString(Unfilled) : length_(0) {}

  // From a zero-terminated text, cut at the capacity.
  BasicShortString(const char* text) : length_(0) {  // NOLINT: implicit by design
    while (text[length_] != '\0' && length_ < Capacity) {
      chars_[length_] = static_cast<uint8_t>(text[length_]);
      ++length_;
    }
  }

  // From bytes and a count, cut at the capacity.
  BasicShortString(const void* bytes, size_t count) : length_(0) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    if (count > Capacity) count = Capacity;
    for (size_t i = 0; i < count; ++i) chars_[i] = p[i];
    length_ = static_cast<uint8_t>(count);
  }

  // Between declared lengths: the longer value is cut at this one's capacity.
  template <unsigned Other>
  BasicShortString(const BasicShortString<Other>& other) : length_(0) {  // NOLINT
    assign(other.data(), other.length());
  }
  template <unsigned Other>
  BasicShortString& operator=(const BasicShortString<Other>& other) {
    assign(other.data(), other.length());
    return *this;
  }
  BasicShortString(const BasicShortString&) = default;
  BasicShortString& operator=(const BasicShortString&) = default;

  uint8_t length() const { return length_; }
  bool empty() const { return length_ == 0; }
  const uint8_t* data() const { return chars_; }
  uint8_t* data() { return chars_; }

  // Character at a position from 1; a position outside 1..length reads 0.
  uint8_t operator[](int position) const {
    return (position >= 1 && position <= length_) ? chars_[position - 1] : 0;
  }
  // Writable character at a position from 1 to the capacity; the caller keeps
  // the position inside the string.
  uint8_t& at(int position) { return chars_[position - 1]; }

  // New length, cut at the capacity; characters between the old and the new
  // length are whatever was stored there.
  void set_length(unsigned n) { length_ = static_cast<uint8_t>(n > Capacity ? Capacity : n); }

  // Appends one character; a full string stays as it is.
  void push_back(uint8_t c) {
    if (length_ < Capacity) chars_[length_++] = c;
  }

  void assign(const uint8_t* bytes, unsigned count) {
    if (count > Capacity) count = Capacity;
    // memmove semantics: the source may be this string's own characters.
    if (bytes > chars_) {
      for (unsigned i = 0; i < count; ++i) chars_[i] = bytes[i];
    } else if (bytes < chars_) {
      for (unsigned i = count; i-- > 0;) chars_[i] = bytes[i];
    }
    length_ = static_cast<uint8_t>(count);
  }

 private:
  uint8_t length_;
  union {
    uint8_t chars_[Capacity];
    uint8_t unset_;  // what the constexpr constructor initialises instead
  };
};

using ShortString = BasicShortString<255>;

// A string of the first COUNT bytes (at most 255), copied as one block: what
// the constructor from bytes gives, with a call of memcpy (on DOS the
// runtime's, a dword a step) instead of the constructor's loop, for the
// routines that copy long strings.
inline ShortString block_copy(const void* bytes, unsigned count) {
  ShortString out{ShortString::Unfilled()};
  if (count > 255) count = 255;
  __builtin_memcpy(out.data(), bytes, count);
  out.set_length(count);
  return out;
}

// The first COUNT characters of S. On x86-64 all of S's characters are
// copied, a block of a known size that the compiler moves in a few wide steps
// with no call, and the length cut (the bytes past the length are never
// read); elsewhere block_copy.
inline ShortString prefix_copy(const ShortString& s, unsigned count) {
#if defined(__x86_64__)
  ShortString out{ShortString::Unfilled()};
  __builtin_memcpy(out.data(), s.data(), 255);
  out.set_length(count);
  return out;
#else
  return block_copy(s.data(), count);
#endif
}

// Upper-casing a character changes a to z only.
inline uint8_t upcase(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c; }

// Copy of a range: only what lies inside the string. A start below 1 counts as
// 1, a negative count as 0, a start past the last character gives "".
inline ShortString copy_range(const ShortString& s, int start, int count) {
  if (start < 1) start = 1;
  if (count < 0) count = 0;
  ShortString out;
  if (start > s.length()) return out;
  int available = s.length() - start + 1;
  if (count > available) count = available;
  out.assign(s.data() + start - 1, static_cast<unsigned>(count));
  return out;
}

// Deletion of a range. A start below 1 shortens the count by the difference
// and deletes from position 1; nothing is removed when the start lies past the
// last character or the count is 0 or less; a count reaching past the end
// removes to the end.
inline void delete_range(ShortString& s, int start, int count) {
  long first = start;
  long n = count;
  if (first < 1) {
    n -= 1 - first;
    first = 1;
  }
  if (first > s.length() || n <= 0) return;
  long tail = s.length() - first + 1;
  if (n >= tail) {
    s.set_length(static_cast<unsigned>(first - 1));
    return;
  }
  uint8_t* p = s.data();
  for (long i = first - 1; i + n < s.length(); ++i) p[i] = p[i + n];
  s.set_length(static_cast<unsigned>(s.length() - n));
}

// Insertion of src into s at a position: below 1 counts as 1, past the end
// appends; a result longer than 255 loses its end.
inline void insert_at(const ShortString& src, ShortString& s, int position) {
  if (position < 1) position = 1;
  if (position > s.length() + 1) position = s.length() + 1;
  ShortString out = copy_range(s, 1, position - 1);
  // src may be s itself: read both before writing the result.
  unsigned total = out.length();
  for (unsigned i = 0; i < src.length() && total < 255; ++i, ++total) out.push_back(src.data()[i]);
  for (int i = position; i <= s.length() && total < 255; ++i, ++total) out.push_back(s[i]);
  s = out;
}

// Concatenation, cut at 255 characters.
inline ShortString concat(const ShortString& a, const ShortString& b) {
  ShortString out = a;
  for (unsigned i = 0; i < b.length(); ++i) out.push_back(b.data()[i]);
  return out;
}
inline ShortString operator+(const ShortString& a, const ShortString& b) { return concat(a, b); }

// Position-of: the leftmost occurrence by exact bytes; 0 when there is none
// and 0 for an empty pattern.
inline uint8_t pos_of(const ShortString& pattern, const ShortString& s) {
  unsigned m = pattern.length();
  unsigned n = s.length();
  if (m == 0 || m > n) return 0;
  const uint8_t* p = pattern.data();
  const uint8_t* t = s.data();
  for (unsigned i = 0; i + m <= n; ++i) {
    if (t[i] != p[0]) continue;
    unsigned k = 1;
    while (k < m && t[i + k] == p[k]) ++k;
    if (k == m) return static_cast<uint8_t>(i + 1);
  }
  return 0;
}
inline uint8_t pos_of(uint8_t c, const ShortString& s) {
  for (unsigned i = 0; i < s.length(); ++i)
    if (s.data()[i] == c) return static_cast<uint8_t>(i + 1);
  return 0;
}

// Comparison: byte by byte, then by length; case matters. <0, 0 or >0.
inline int compare(const ShortString& a, const ShortString& b) {
  unsigned n = a.length() < b.length() ? a.length() : b.length();
  for (unsigned i = 0; i < n; ++i)
    if (a.data()[i] != b.data()[i]) return a.data()[i] < b.data()[i] ? -1 : 1;
  return a.length() == b.length() ? 0 : (a.length() < b.length() ? -1 : 1);
}
inline bool operator==(const ShortString& a, const ShortString& b) { return compare(a, b) == 0; }
inline bool operator!=(const ShortString& a, const ShortString& b) { return compare(a, b) != 0; }
inline bool operator<(const ShortString& a, const ShortString& b) { return compare(a, b) < 0; }
inline bool operator>(const ShortString& a, const ShortString& b) { return compare(a, b) > 0; }
inline bool operator<=(const ShortString& a, const ShortString& b) { return compare(a, b) <= 0; }
inline bool operator>=(const ShortString& a, const ShortString& b) { return compare(a, b) >= 0; }

}  // namespace kumel32
