/*
 * Checks how a command tail is cut into arguments. The helper asks the splitter for the count with
 * index 0 and no output, then calls it again for each index from 1, so every table row exercises
 * both uses and compares the whole list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos.h"

namespace {

std::vector<std::string> split(const std::string& tail) {
  std::vector<std::string> out;
  const auto* p = reinterpret_cast<const uint8_t*>(tail.data());
  int n = platform::split_command_tail(p, unsigned(tail.size()), 0, nullptr);
  for (int i = 1; i <= n; ++i) {
    kumel32::ShortString arg;
    platform::split_command_tail(p, unsigned(tail.size()), i, &arg);
    out.emplace_back(reinterpret_cast<const char*>(arg.data()), arg.length());
  }
  return out;
}

TEST(CommandTail, SplitsAtBlanksAndKeepsQuotedStretches) {
  struct Row { const char* name; std::string tail; std::vector<std::string> want; };
  // A quote joins its stretch to the word around it, so blanks inside it do not separate. An empty
  // pair standing alone adds nothing to the count, while a quoted blank is an argument of length
  // 1.
  const Row rows[] = {
      {"empty", "", {}},
      {"blanks only", " \t\n\f ", {}},
      {"one word", "on", {"on"}},
      {"every blank separates", "a b\tc\nd\fe", {"a", "b", "c", "d", "e"}},
      {"runs of blanks", "  a   b  ", {"a", "b"}},
      {"double quotes", "\"a b\" c", {"a b", "c"}},
      {"single quotes", "'a b' c", {"a b", "c"}},
      {"quotes inside a word", "x\"a b\"y", {"xa by"}},
      {"other quote is a character", "\"it's\"", {"it's"}},
      {"empty pair gives nothing", "\"\" '' a", {"a"}},
      {"empty pair inside a word", "a\"\"b", {"ab"}},
      {"unclosed quote runs to the end", "a \"b c", {"a", "b c"}},
      {"carriage return ends the tail", "a b\rc d", {"a", "b"}},
      {"quoted blank is kept", "\" \"", {" "}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(split(r.tail), r.want);
  }
}

TEST(CommandTail, OutOfRangeIndexLeavesTheOutputAlone) {
  kumel32::ShortString arg = "keep";
  const uint8_t tail[] = "a b";
  // The length 3 leaves out the literal's closing zero. Index 3 is past the two arguments, yet the
  // count still comes back.
  EXPECT_EQ(platform::split_command_tail(tail, 3, 3, &arg), 2);
  EXPECT_EQ(arg.length(), 4);
}

}  // namespace
