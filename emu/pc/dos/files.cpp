// Files on the drives: INT 21h 3Ch, 3Dh, 3Eh, 3Fh, 41h, 42h, 5Bh (40h is
// handles.cpp's, which hands file handles to write_file here).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "emu/pc/dos/int21.h"
#include "emu/pc/machine.h"

namespace emu {
namespace {

constexpr int kHostFlags = O_NOFOLLOW | O_CLOEXEC;   // links were followed by the drive layer already
constexpr uint64_t kMaxPosition = 0xFFFFFFFFull;

uint16_t host_error() { return dos_error_of_errno(errno); }

// Gives the host file just opened a DOS handle, or closes it again when the
// table is full.
uint16_t hand_out(HandleTable& handles, const OpenFile& f, uint16_t* handle) {
  int h = handles.add(f);
  if (h < 0) {
    ::close(f.fd);
    return dos_error::kTooManyOpenFiles;
  }
  *handle = uint16_t(h);
  return 0;
}

}  // namespace

uint16_t DosKernel::locate(const std::string& path, int* drive, Located* at) {
  std::string rest;
  // DOS takes no empty path, nor a bare "C:", for a file or directory.
  if (drives.split_drive(path, drive, &rest) != 0 || rest.empty()) return dos_error::kPathNotFound;
  uint16_t error = drives.locate(*drive, rest, at);
  return error == dos_error::kInvalidDrive ? dos_error::kPathNotFound : error;
}

uint16_t DosKernel::open_file(const std::string& path, uint8_t mode, uint16_t* handle) {
  static const int kAccess[] = {O_RDONLY, O_WRONLY, O_RDWR};
  uint8_t access = mode & 7;
  if (access > 2) return dos_error::kInvalidAccess;
  int drive;
  Located at;
  if (uint16_t error = locate(path, &drive, &at)) return error;
  if (!at.exists) return dos_error::kFileNotFound;
  if (at.entry.directory || (access != 0 && at.entry.read_only)) return dos_error::kAccessDenied;
  OpenFile f;
  f.fd = ::open(at.entry.host_path.c_str(), kAccess[access] | kHostFlags);
  if (f.fd < 0) return host_error();
  f.can_read = access != 1;
  f.can_write = access != 0;
  f.host_path = at.entry.host_path;
  f.owner = current_psp;
  return hand_out(handles, f, handle);
}

uint16_t DosKernel::create_file(const std::string& path, uint8_t attributes, bool only_new, uint16_t* handle) {
  int drive;
  Located at;
  if (uint16_t error = locate(path, &drive, &at)) return error;
  if (at.exists && only_new) return dos_error::kFileExists;
  if (at.exists && (at.entry.directory || at.entry.read_only)) return dos_error::kAccessDenied;
  DirEntry e = at.exists ? at.entry : DirEntry();
  if (!at.exists) e.host_path = at.parent + "/" + at.new_name;
  OpenFile f;
  int flags = O_RDWR | O_CREAT | O_TRUNC | (only_new ? O_EXCL : 0) | kHostFlags;
  f.fd = ::open(e.host_path.c_str(), flags, (attributes & 0x01) ? 0444 : 0666);
  if (f.fd < 0) return host_error();
  drives.changed(at.parent);
  drives.set_attributes(e, uint8_t((attributes & 0x06) | 0x20));
  f.can_read = f.can_write = true;
  f.host_path = e.host_path;
  f.owner = current_psp;
  return hand_out(handles, f, handle);
}

uint16_t DosKernel::close_file(uint16_t handle) {
  return handles.close(handle) ? 0 : dos_error::kInvalidHandle;
}

uint16_t DosKernel::read_file(uint16_t handle, uint32_t at, uint16_t count, uint16_t* done) {
  *done = 0;
  OpenFile* f = handles.file(handle);
  if (!f) return dos_error::kInvalidHandle;
  if (!f->can_read) return dos_error::kAccessDenied;
  std::vector<uint8_t> buffer(count);
  ssize_t n = ::pread(f->fd, buffer.data(), count, off_t(f->position));
  if (n < 0) return host_error();
  machine_.memory.write(at, buffer.data(), size_t(n));
  f->position += uint32_t(n);
  *done = uint16_t(n);
  return 0;
}

uint16_t DosKernel::write_file(uint16_t handle, uint32_t at, uint16_t count, uint16_t* done) {
  *done = 0;
  OpenFile* f = handles.file(handle);
  if (!f) return dos_error::kInvalidHandle;
  if (!f->can_write) return dos_error::kAccessDenied;
  if (drives.next_write_fails()) return 0;                 // a full disk: nothing written, no error
  if (count == 0) return ::ftruncate(f->fd, off_t(f->position)) == 0 ? 0 : host_error();
  uint64_t room = kMaxPosition - f->position;
  std::vector<uint8_t> buffer(count);
  machine_.memory.read(at, buffer.data(), count);
  ssize_t n = ::pwrite(f->fd, buffer.data(), size_t(room < count ? room : count), off_t(f->position));
  if (n < 0) return errno == ENOSPC ? 0 : host_error();
  f->position += uint32_t(n);
  *done = uint16_t(n);
  return 0;
}

uint16_t DosKernel::seek_file(uint16_t handle, uint8_t origin, int32_t offset, uint32_t* position) {
  OpenFile* f = handles.file(handle);
  if (!f) return dos_error::kInvalidHandle;
  if (origin > 2) return dos_error::kInvalidFunction;
  int64_t base = 0;
  if (origin == 1) base = f->position;
  struct stat st;
  if (origin == 2) {
    if (::fstat(f->fd, &st) != 0) return host_error();
    base = st.st_size;
  }
  // DOS positions are 32-bit and wrap: a seek before the start is no error.
  f->position = uint32_t(uint64_t(base + offset));
  *position = f->position;
  return 0;
}

uint16_t DosKernel::delete_file(const std::string& path) {
  int drive;
  Located at;
  if (uint16_t error = locate(path, &drive, &at)) return error;
  if (!at.exists) return dos_error::kFileNotFound;
  if (at.entry.directory || at.entry.read_only) return dos_error::kAccessDenied;
  drives.changed(at.parent);
  return ::unlink(at.entry.host_path.c_str()) == 0 ? 0 : host_error();
}

namespace dos {

bool read_path(const Machine& m, uint32_t at, size_t limit, std::string* out) {
  out->clear();
  for (size_t i = 0; i < limit; ++i) {
    char c = char(m.memory.read8(at + uint32_t(i)));
    if (c == 0) return true;
    out->push_back(c);
  }
  return false;
}

}  // namespace dos

namespace {

// The ASCIIZ path at DS:DX; false (after failing the call) for one with no
// end within DOS's 128 bytes.
bool path_at_dx(Machine& m, Regs& r, std::string* path) {
  if (dos::read_path(m, linear(r.ds, r.dx()), dos::kMaxPath, path)) return true;
  dos::dos_fail(r, dos_error::kPathNotFound);
  return false;
}

void answer_handle(Regs& r, uint16_t error, uint16_t handle) {
  if (error) return dos::dos_fail(r, error);
  r.set_ax(handle);
  dos::dos_succeed(r);
}

// 3Ch / 5Bh: create (truncate) / create new the file DS:DX with attributes CX; AX the handle.
void create(Machine& m, Regs& r, bool only_new) {
  std::string path;
  uint16_t handle = 0;
  if (!path_at_dx(m, r, &path)) return;
  uint16_t error = m.dos.create_file(path, uint8_t(r.cx()), only_new, &handle);
  answer_handle(r, error, handle);
}
void create_handle(Machine& m, Regs& r) { create(m, r, false); }
void create_new(Machine& m, Regs& r) { create(m, r, true); }

// 3Dh: open DS:DX with access AL; AX the handle.
void open_handle(Machine& m, Regs& r) {
  std::string path;
  uint16_t handle = 0;
  if (!path_at_dx(m, r, &path)) return;
  uint16_t error = m.dos.open_file(path, r.al(), &handle);
  answer_handle(r, error, handle);
}

// 3Eh: close BX.
void close_handle(Machine& m, Regs& r) {
  if (uint16_t error = m.dos.close_file(r.bx())) return dos::dos_fail(r, error);
  dos::dos_succeed(r);
}

// 3Fh: CX bytes from BX into DS:DX; AX the bytes read (0 at the end).
void read_handle(Machine& m, Regs& r) {
  uint16_t done = 0;
  uint16_t error = m.dos.read_file(r.bx(), linear(r.ds, r.dx()), r.cx(), &done);
  answer_handle(r, error, done);
}

// 41h: delete DS:DX.
void delete_handle(Machine& m, Regs& r) {
  std::string path;
  if (!path_at_dx(m, r, &path)) return;
  if (uint16_t error = m.dos.delete_file(path)) return dos::dos_fail(r, error);
  dos::dos_succeed(r);
}

// 42h: move BX by CX:DX from origin AL; DX:AX the new position.
void seek_handle(Machine& m, Regs& r) {
  uint32_t position = 0;
  int32_t offset = int32_t((uint32_t(r.cx()) << 16) | r.dx());
  if (uint16_t error = m.dos.seek_file(r.bx(), r.al(), offset, &position)) return dos::dos_fail(r, error);
  r.set_ax(uint16_t(position));
  r.set_dx(uint16_t(position >> 16));
  dos::dos_succeed(r);
}

const dos::Function kFunctions[] = {
    {0x3C, create_handle}, {0x3D, open_handle}, {0x3E, close_handle}, {0x3F, read_handle},
    {0x41, delete_handle}, {0x42, seek_handle}, {0x5B, create_new},
};

}  // namespace

dos::FunctionTable dos::file_functions() { return table_of(kFunctions); }

}  // namespace emu
