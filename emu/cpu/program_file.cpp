#include "emu/cpu/program_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace emu::cpu {
namespace {

// Closes the descriptor whichever way the read ends.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

std::string system_error(const std::string& path) { return "cannot read " + path + ": " + std::strerror(errno); }

}  // namespace

std::optional<std::string> read_program_file(const std::string& path, std::vector<uint8_t>* bytes) {
  // O_NONBLOCK: opening a FIFO does not wait for a writer (it is refused
  // below); it changes nothing for a regular file.
  Fd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (f.fd < 0) return system_error(path);
  struct stat st;
  if (::fstat(f.fd, &st) != 0) return system_error(path);
  if (!S_ISREG(st.st_mode)) return "cannot run " + path + ": not a regular file";
  if (uint64_t(st.st_size) > kMaxProgramFile)
    return "cannot run " + path + ": too large to load (" + std::to_string(st.st_size) + " bytes, at most " +
           std::to_string(kMaxProgramFile) + ")";
  bytes->assign(size_t(st.st_size), 0);
  size_t got = 0;
  // A file that grows while it is read is cut at the size it had; one that
  // shrinks ends where it ends.
  while (got < bytes->size()) {
    ssize_t n = ::read(f.fd, bytes->data() + got, bytes->size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return system_error(path);
    if (n == 0) break;
    got += size_t(n);
  }
  bytes->resize(got);
  return std::nullopt;
}

}  // namespace emu::cpu
