/*
 * Turns captured output lines into maps from key to value, starting a new map at each vec28 field,
 * so that reports from two machines can be compared field by field once the free entry is dropped.
 */
#include "tests/common/idlecheck.h"

#include <sstream>

namespace dos_test {

std::vector<IdleCheck> idle_checks(const std::vector<std::string>& lines) {
  static const std::string kPrefix = "idlecheck:";
  std::vector<IdleCheck> checks;
  for (const std::string& line : lines) {
    size_t at = line.find(kPrefix);
    if (at == std::string::npos) continue;
    std::istringstream words(line.substr(at + kPrefix.size()));
    std::string word;
    while (words >> word) {
      size_t eq = word.find('=');
      if (eq == std::string::npos) continue;
      std::string key = word.substr(0, eq);
      // Another key opens a record only when there is none yet, since back() needs one.
      if (key == "vec28" || checks.empty()) checks.emplace_back();
      checks.back()[key] = word.substr(eq + 1);
    }
  }
  return checks;
}

IdleCheck portable(IdleCheck check) {
  check.erase("free");
  return check;
}

std::string describe(const IdleCheck& check) {
  std::string s;
  for (const auto& kv : check) s += (s.empty() ? "" : " ") + kv.first + "=" + kv.second;
  return s;
}

}  // namespace dos_test
