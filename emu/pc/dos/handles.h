// The DOS handle table: what each handle a program holds stands for.
//
// Every program starts with the five standard handles, which are devices:
// 0 stdin, 1 stdout, 2 stderr on CON, 3 on AUX, 4 on PRN. Writes reach the
// screen through the console handles only; AUX and PRN have no device
// behind them here, so a write to them, like one to a handle that is not
// open, fails with kInvalidHandle. File handles will take the numbers from
// 5 on when the file services open them.
#pragma once

#include <cstdint>
#include <vector>

namespace emu {

enum class Device : uint8_t { kNone, kConsole, kAux, kPrinter };

class HandleTable {
 public:
  static constexpr uint16_t kStandardHandles = 5;
  // The standard handles as a prefix's job file table holds them: indices
  // of DOS's system file table, where CON is 1, AUX 0 and PRN 2.
  static constexpr uint8_t kJobFileTable[kStandardHandles] = {1, 1, 1, 0, 2};

  HandleTable();

  // kNone for a handle that is not open.
  Device device(uint16_t handle) const;

 private:
  std::vector<Device> devices_;
};

}  // namespace emu
