// The tests' one JSON reader, as much of JSON as pcemu's report needs:
// objects, arrays, strings (\u escapes of the Basic Multilingual Plane come
// back as UTF-8), numbers, true, false, null.
//
// Members keep their order. A missing key or index is a broken report: it
// throws std::runtime_error naming it, and the test fails there. So does text
// that is not JSON, with the offset where reading stopped.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace dos_test {

struct Json {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<Json> array;
  std::vector<std::pair<std::string, Json>> object;

  bool has(const std::string& key) const;
  const Json& operator[](const std::string& key) const;
  const Json& operator[](size_t i) const;
  size_t size() const { return kind == Kind::kObject ? object.size() : array.size(); }
  int as_int() const { return int(number); }
};

// One JSON value, with nothing but blanks after it.
Json parse_json(const std::string& text);

}  // namespace dos_test
