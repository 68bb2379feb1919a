// Files and host processes for the tests that run our DOS binaries: read a
// file whole, run a program and collect its standard output.
//
// Nothing here throws for a missing file (a test compares what it read with
// what it wants, and an empty string fails the comparison plainly); a pipe or
// a process that cannot be started throws, as the test cannot go on.
#pragma once

#include <string>
#include <vector>

namespace dos_test {

// The whole file, bytes as they are; empty when it cannot be read.
std::string read_file(const std::string& path);

struct ProcessResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;  // standard output; standard error goes to ours
};

// Text as lines, CR dropped; a last line without a line feed still counts.
std::vector<std::string> split_lines(const std::string& text);

// Runs argv[0] (searched in PATH) with the arguments, no shell in between, and
// waits for it. A program that cannot be executed ends with status 127.
ProcessResult run_process(const std::vector<std::string>& argv);

}  // namespace dos_test
