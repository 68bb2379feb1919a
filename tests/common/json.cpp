/*
 * Reads JSON text by recursive descent: value() chooses a routine by the first character that is
 * not blank, and object() and array() call it again for their contents. The routines share one
 * offset, i_, which only moves forward and is quoted in parse errors. Lookups in the finished tree
 * are linear scans.
 */
#include "tests/common/json.h"

#include <stdexcept>

#include "emu/pc/text.h"

namespace dos_test {

bool Json::has(const std::string& key) const {
  for (const auto& member : object)
    if (member.first == key) return true;
  return false;
}

const Json& Json::operator[](const std::string& key) const {
  // The parser keeps duplicate keys, and the first one wins here. A value that is not an object
  // has no members, so looking up a key in it throws as well.
  for (const auto& member : object)
    if (member.first == key) return member.second;
  throw std::runtime_error("JSON: no member '" + key + "'");
}

const Json& Json::operator[](size_t i) const {
  if (i >= array.size()) throw std::runtime_error("JSON: index out of range");
  return array[i];
}

namespace {

class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : s_(text) {}
  Json document() {
    Json v = value();
    blanks();
    if (i_ != s_.size()) fail("text after the value");
    return v;
  }

 private:
  [[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(i_));
  }
  void blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
  }
  // Blanks are skipped even when the answer is false, so a failed expect() reports the offset of
  // the character it met.
  bool eat(char c) {
    blanks();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  void expect(char c) {
    if (!eat(c)) fail(std::string("expected '") + c + "'");
  }
  bool word(const char* w) {
    size_t n = std::char_traits<char>::length(w);
    // compare() stops at the end of the text, so a tail such as "tr" does not match "true", and i_
    // stays put for the next try.
    if (s_.compare(i_, n, w) != 0) return false;
    i_ += n;
    return true;
  }
  std::string text() {
    expect('"');
    std::string out;
    while (true) {
      if (i_ >= s_.size()) fail("unterminated string");
      char c = s_[i_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= s_.size()) fail("unterminated escape");
      char e = s_[i_++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          if (i_ + 4 > s_.size()) fail("short \\u escape");
          emu::append_utf8(out, char32_t(std::stoul(s_.substr(i_, 4), nullptr, 16)));
          i_ += 4;
          break;
        }
        default: out += e;  // \" \\ \/
      }
    }
  }
  Json object() {
    Json v;
    v.kind = Json::Kind::kObject;
    ++i_;
    if (eat('}')) return v;
    do {
      blanks();
      std::string key = text();
      expect(':');
      v.object.emplace_back(key, value());
    } while (eat(','));
    expect('}');
    return v;
  }
  Json array() {
    Json v;
    v.kind = Json::Kind::kArray;
    // Steps over the bracket value() has seen. Only a wholly empty array may close at once: in
    // "[1,]" the comma calls for another value, and number() fails on the bracket.
    ++i_;
    if (eat(']')) return v;
    do v.array.push_back(value());
    while (eat(','));
    expect(']');
    return v;
  }
  Json number() {
    Json v;
    size_t used = 0;
    v.kind = Json::Kind::kNumber;
    try {
      // At most 32 characters are copied, not the rest of the text. For "12]" stod stops at the
      // bracket and used is 2.
      v.number = std::stod(s_.substr(i_, 32), &used);
    } catch (const std::exception&) {
      fail("bad value");
    }
    i_ += used;
    return v;
  }
  Json value() {
    blanks();
    if (i_ >= s_.size()) fail("value expected");
    char c = s_[i_];
    if (c == '{') return object();
    if (c == '[') return array();
    Json v;
    if (c == '"') {
      v.kind = Json::Kind::kString;
      v.string = text();
    } else if (word("true")) {
      v.kind = Json::Kind::kBool;
      v.boolean = true;
    } else if (word("false")) {
      v.kind = Json::Kind::kBool;
    } else if (!word("null")) {
      return number();
    }
    return v;
  }

  // A reference, so the text must outlive the reader.
  const std::string& s_;
  size_t i_ = 0;
};

}  // namespace

Json parse_json(const std::string& text) { return JsonReader(text).document(); }

}  // namespace dos_test
