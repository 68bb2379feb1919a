// DOS error codes, as INT 21h returns them in AX with CF set, and the one
// place that turns a host error (an errno value) into one of them.
#pragma once

#include <cstdint>

namespace emu {

namespace dos_error {
constexpr uint16_t kInvalidFunction = 1;
constexpr uint16_t kFileNotFound = 2;
constexpr uint16_t kPathNotFound = 3;
constexpr uint16_t kTooManyOpenFiles = 4;
constexpr uint16_t kAccessDenied = 5;
constexpr uint16_t kInvalidHandle = 6;
constexpr uint16_t kArenaTrashed = 7;           // memory control blocks destroyed
constexpr uint16_t kInsufficientMemory = 8;
constexpr uint16_t kInvalidBlock = 9;           // not the segment of a block
constexpr uint16_t kBadFormat = 11;
constexpr uint16_t kInvalidAccess = 12;         // an open mode DOS does not know
constexpr uint16_t kInvalidData = 13;
constexpr uint16_t kInvalidDrive = 15;
constexpr uint16_t kCurrentDirectory = 16;      // the current directory cannot be removed
constexpr uint16_t kNotSameDevice = 17;
constexpr uint16_t kNoMoreFiles = 18;
constexpr uint16_t kGeneralFailure = 31;
constexpr uint16_t kDiskFull = 39;              // DOS 4 and later
constexpr uint16_t kFileExists = 80;
}  // namespace dos_error

// The DOS error for a host errno value, as DOS reports the same condition:
//   ENOENT -> 2 file not found; ENOTDIR, ENAMETOOLONG, ELOOP -> 3 path not
//   found; EMFILE, ENFILE -> 4; EACCES, EPERM, EROFS, EISDIR, ENOTEMPTY ->
//   5 access denied (DOS refuses to remove a directory that holds files,
//   and to open one, with 5); EBADF -> 6; ENOMEM -> 8; EINVAL -> 13;
//   EBUSY -> 16; EXDEV -> 17; ENOSPC -> 39; EEXIST -> 80 file exists;
//   anything else -> 31 general failure.
uint16_t dos_error_of_errno(int error);

}  // namespace emu
