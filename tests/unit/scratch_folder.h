// A host folder made for one test and removed after it, with helpers that
// fill it, for the tests of the emulated drives and of what sits on them.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace test_support {

class ScratchFolder {
 public:
  ScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kumel-test.XXXXXX";
    path_ = ::mkdtemp(&pattern[0]) ? pattern : "";
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string at(const std::string& relative) const { return path_ + "/" + relative; }
  void file(const std::string& relative, const std::string& content = "") const {
    std::ofstream(at(relative), std::ios::binary) << content;
  }
  void dir(const std::string& relative) const { std::filesystem::create_directories(at(relative)); }
  std::string read(const std::string& relative) const {
    std::ifstream in(at(relative), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& relative) const { return std::filesystem::exists(at(relative)); }

 private:
  std::string path_;
};

}  // namespace test_support
