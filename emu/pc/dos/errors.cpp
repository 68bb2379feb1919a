/*
 * Turns a host errno value into a DOS error code by searching a fixed table.
 */
#include "emu/pc/dos/errors.h"

#include <cerrno>

namespace emu {
namespace {

struct Mapping {
  int host;
  uint16_t dos;
};

// A second row for the same host value would never be reached, since the search stops at the first
// match.
const Mapping kMappings[] = {
    {ENOENT, dos_error::kFileNotFound},       {ENOTDIR, dos_error::kPathNotFound},
    {ENAMETOOLONG, dos_error::kPathNotFound}, {ELOOP, dos_error::kPathNotFound},
    {EMFILE, dos_error::kTooManyOpenFiles},   {ENFILE, dos_error::kTooManyOpenFiles},
    {EACCES, dos_error::kAccessDenied},       {EPERM, dos_error::kAccessDenied},
    {EROFS, dos_error::kAccessDenied},        {EISDIR, dos_error::kAccessDenied},
    {ENOTEMPTY, dos_error::kAccessDenied},    {EBADF, dos_error::kInvalidHandle},
    {ENOMEM, dos_error::kInsufficientMemory}, {EINVAL, dos_error::kInvalidData},
    {EBUSY, dos_error::kCurrentDirectory},    {EXDEV, dos_error::kNotSameDevice},
    {ENOSPC, dos_error::kDiskFull},           {EEXIST, dos_error::kFileExists},
};

}  // namespace

uint16_t dos_error_of_errno(int error) {
  for (const Mapping& m : kMappings)
    if (m.host == error) return m.dos;
  // Zero has no row either, so calling this without a failure gives 31, not success.
  return dos_error::kGeneralFailure;
}

}  // namespace emu
