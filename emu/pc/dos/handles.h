// The DOS handle table: what each handle a program holds stands for.
//
// Every program starts with the five standard handles, which are devices:
// 0 stdin, 1 stdout, 2 stderr on CON, 3 on AUX, 4 on PRN. Writes reach the
// screen through the console handles only; AUX and PRN have no device
// behind them here, so a write to them, like one to a handle that is not
// open, fails with kInvalidHandle. File handles take the lowest free
// number from 5 on, up to kMaxHandles (20, the job file table of a prefix);
// a closed handle's number is free again. The table owns the host files
// it holds and closes them when it goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emu {

enum class Device : uint8_t { kNone, kConsole, kAux, kPrinter, kFile };

// A file a handle stands for: the host file, how it was opened, where the
// next read or write goes (DOS positions are 32 bits).
struct OpenFile {
  int fd = -1;
  uint16_t owner = 0;                // the prefix of the program that opened it
  bool can_read = false, can_write = false;
  uint32_t position = 0;
  std::string host_path;
};

class HandleTable {
 public:
  static constexpr uint16_t kStandardHandles = 5;
  static constexpr uint16_t kMaxHandles = 20;
  // The standard handles as a prefix's job file table holds them: indices
  // of DOS's system file table, where CON is 1, AUX 0 and PRN 2.
  static constexpr uint8_t kJobFileTable[kStandardHandles] = {1, 1, 1, 0, 2};

  HandleTable();
  ~HandleTable();
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  // kNone for a handle that is not open.
  Device device(uint16_t handle) const;
  // The file behind `handle`; nullptr when it is no file.
  OpenFile* file(uint16_t handle);
  // The new handle, or -1 when all are taken (the file is not kept then).
  int add(const OpenFile& file);
  // False for a handle that is not open. A file's host file is closed.
  bool close(uint16_t handle);
  int open_files() const;
  // Closes the files `owner` opened (a program that ends; a resident one
  // keeps them, as DOS lets it).
  void close_owned(uint16_t owner);

 private:
  struct Slot {
    Device device = Device::kNone;
    OpenFile file;
  };
  std::vector<Slot> slots_;
};

}  // namespace emu
