// DOS names, apart from any drive: how a path splits into names, which
// names DOS and the host can hold, the 8.3 form, and the two ways a search
// pattern matches (the 8.3 functions' and the long-name functions').
//
//   resolved()       names of `path` from `current` ("\DIR"): "\" and "/"
//                    separate, "." stays, ".." goes up and stays at the root;
//   component()      one name as a drive may hold it: kPathNotFound for an
//                    empty one, one over 255 bytes, a control character or
//                    one of "*/:<>?\| (and in short-name mode also
//                    +,;=[] and space, or a second dot); short-name mode
//                    cuts it to 8.3 and upper-cases it, as DOS does;
//   is_short_name()  already a valid upper-case 8.3 name;
//   matches_83()     DOS's match of a pattern (pattern_83()) against a
//                    short name, both in their 11-character form, "?" any one character, "*"
//                    the rest of its part ("*.*" everything, "*" only names
//                    without an extension);
//   matches_long()   the long-name functions' match: "?" one character, "*"
//                    any run, without regard to case; "*.*" everything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emu::dos_names {

std::string upper(std::string s);
std::vector<std::string> resolved(const std::string& current, const std::string& path, bool upper_case);
uint16_t component(const std::string& name, bool long_names, std::string* out);
bool is_short_name(const std::string& name);
// `name` made into a valid short name's base and extension, before "~N".
std::string short_base(const std::string& host_name);
std::string short_extension(const std::string& host_name);
// The 11-character form a pattern is matched in, as the DTA keeps it.
std::string pattern_83(const std::string& pattern);
bool matches_83(const std::string& pattern11, const std::string& short_name);
bool matches_long(const std::string& pattern, const std::string& name);
// The entry of host folder `dir` whose name is `name` but for case; "" when
// there is none.
std::string host_entry_named(const std::string& dir, const std::string& name);

}  // namespace emu::dos_names
