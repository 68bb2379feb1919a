// A program file the user named, read for loading: only a regular file, and
// only one small enough to load, is read at all. A directory, a device
// (/dev/zero), a FIFO (whose open would wait for a writer) or a file larger
// than conventional memory is refused at once, with the path in the reason.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace emu::cpu {

// Nothing larger can load: conventional memory is 640 KB, and an MZ image
// may carry overlay data past its load image; 1 MB leaves room for that.
constexpr uint64_t kMaxProgramFile = 1 << 20;

// The file's bytes in `*bytes`, or why it cannot be run.
std::optional<std::string> read_program_file(const std::string& path, std::vector<uint8_t>* bytes);

}  // namespace emu::cpu
