// The current drive and directories, making and removing directories,
// attributes: INT 21h 0Eh, 19h, 39h, 3Ah, 3Bh, 43h, 47h.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "emu/pc/dos/int21.h"
#include "emu/pc/machine.h"

namespace emu {

bool DosKernel::select_drive(int drive) {
  if (!drives.mounted(drive) || drives.faults.refuse_current.count(drive)) return false;
  return drives.set_current(drive);
}

uint16_t DosKernel::change_directory(const std::string& path) {
  int drive;
  Located at;
  if (uint16_t error = locate(path, &drive, &at)) return error;
  if (!at.exists || !at.entry.directory) return dos_error::kPathNotFound;
  drives.set_current_directory(drive, at.dos_path);
  return 0;
}

uint16_t DosKernel::make_directory(const std::string& path) {
  int drive;
  Located at;
  if (uint16_t error = locate(path, &drive, &at)) return error;
  if (at.exists || at.dos_path == "\\") return dos_error::kAccessDenied;   // DOS: 5 for a name taken
  drives.changed(at.parent);
  return ::mkdir((at.parent + "/" + at.new_name).c_str(), 0777) == 0 ? 0 : dos_error_of_errno(errno);
}

uint16_t DosKernel::remove_directory(const std::string& path) {
  int drive;
  Located at;
  if (uint16_t error = locate(path, &drive, &at)) return error;
  if (!at.exists || !at.entry.directory || at.dos_path == "\\") return dos_error::kPathNotFound;
  if (drives.resolve(drive, "") == at.dos_path) return dos_error::kCurrentDirectory;
  drives.changed(at.parent);
  return ::rmdir(at.entry.host_path.c_str()) == 0 ? 0 : dos_error_of_errno(errno);
}

uint16_t DosKernel::current_directory(int drive, std::string* out) {
  if (!drives.mounted(drive)) return dos_error::kInvalidDrive;
  *out = drives.current_directory(drive).substr(1);
  return 0;
}

uint16_t DosKernel::get_attributes(const std::string& path, uint8_t* bits) {
  int drive;
  Located at;
  if (uint16_t error = locate(path, &drive, &at)) return error;
  if (!at.exists) return dos_error::kFileNotFound;
  // A root answers as a directory, as DOSBox answers (MS-DOS refuses): so a
  // program sees one DOS in both, and TMP=C:\ is usable.
  *bits = at.dos_path == "\\" ? uint8_t(0x10) : drives.attributes(at.entry);
  return 0;
}

uint16_t DosKernel::set_attributes(const std::string& path, uint8_t bits) {
  int drive;
  Located at;
  if (uint16_t error = locate(path, &drive, &at)) return error;
  if (!at.exists || at.dos_path == "\\") return dos_error::kFileNotFound;
  if ((bits & 0x18) && !(at.entry.directory && (bits & 0x18) == 0x10)) return dos_error::kAccessDenied;
  if (!at.entry.directory) {
    struct stat st;
    if (::stat(at.entry.host_path.c_str(), &st) != 0) return dos_error_of_errno(errno);
    mode_t mode = (bits & 0x01) ? (st.st_mode & ~mode_t(0222)) : (st.st_mode | S_IWUSR);
    if (::chmod(at.entry.host_path.c_str(), mode & 07777) != 0) return dos_error_of_errno(errno);
  }
  drives.set_attributes(at.entry, bits);
  return 0;
}

namespace {

void answer(Regs& r, uint16_t error) {
  if (error) return dos::dos_fail(r, error);
  dos::dos_succeed(r);
}

// 0Eh: select drive DL (0 = A:); AL the number of drive letters. A drive
// that does not exist leaves the current one, as DOS does: a caller looks
// with 19h.
void select_disk(Machine& m, Regs& r) {
  m.dos.select_drive(r.dl());
  r.set_al(Drives::kDrives);
}

// 19h: AL the current drive (0 = A:).
void current_disk(Machine& m, Regs& r) { r.set_al(uint8_t(m.dos.drives.current())); }

// 39h, 3Ah, 3Bh: make, remove, change to directory DS:DX.
template <uint16_t (DosKernel::*Operation)(const std::string&)>
void on_directory(Machine& m, Regs& r) {
  std::string path;
  if (!dos::read_path(m, linear(r.ds, r.dx()), dos::kMaxPath, &path)) return dos::dos_fail(r, dos_error::kPathNotFound);
  answer(r, (m.dos.*Operation)(path));
}

// 43h: AL 0 get the attributes of DS:DX into CX, AL 1 set them from CX.
void attributes(Machine& m, Regs& r) {
  std::string path;
  if (r.al() > 1) return dos::dos_fail(r, dos_error::kInvalidFunction);
  if (!dos::read_path(m, linear(r.ds, r.dx()), dos::kMaxPath, &path)) return dos::dos_fail(r, dos_error::kPathNotFound);
  if (r.al() == 1) return answer(r, m.dos.set_attributes(path, uint8_t(r.cx())));
  uint8_t bits = 0;
  uint16_t error = m.dos.get_attributes(path, &bits);
  if (!error) r.set_cx(bits);
  if (!error) r.set_ax(bits);
  answer(r, error);
}

// 47h: the current directory of drive DL (0 = current, 1 = A:) into the
// 64 bytes at DS:SI, without drive or leading "\".
void current_directory(Machine& m, Regs& r) {
  int drive = r.dl() == 0 ? m.dos.drives.current() : r.dl() - 1;
  std::string path;
  if (uint16_t error = m.dos.current_directory(drive, &path)) return dos::dos_fail(r, error);
  path.resize(std::min<size_t>(path.size(), 63));
  m.memory.write(linear(r.ds, r.si()), path.c_str(), path.size() + 1);
  r.set_ax(0x0100);                                             // what MS-DOS leaves in AX
  dos::dos_succeed(r);
}

const dos::Function kFunctions[] = {
    {0x0E, select_disk},
    {0x19, current_disk},
    {0x39, on_directory<&DosKernel::make_directory>},
    {0x3A, on_directory<&DosKernel::remove_directory>},
    {0x3B, on_directory<&DosKernel::change_directory>},
    {0x43, attributes},
    {0x47, current_directory},
};

}  // namespace

dos::FunctionTable dos::directory_functions() { return table_of(kFunctions); }

}  // namespace emu
