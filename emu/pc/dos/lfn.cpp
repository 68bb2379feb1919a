// The long-name functions, INT 21h AH=71h, with AL choosing the function
// as AH does elsewhere: A0h volume information, 4Eh/4Fh/A1h find first,
// next and close, 43h attributes, 47h current directory, 39h/3Ah/3Bh make,
// remove and change directory, 6Ch create or open.
//
// Only a PC started with long names (--lfn) has them. Without, every 71h
// call fails with CF set and AX=7100h, as plain DOS answers, which is how
// programs tell; nothing is noted, since asking is what a program should do.
#include <algorithm>

#include "emu/pc/dos/int21.h"
#include "emu/pc/machine.h"

namespace emu {
namespace {

constexpr size_t kMaxLongSearches = 32;
constexpr uint16_t kNoLongNames = 0x7100;

void answer(Regs& r, uint16_t error) {
  if (error) return dos::dos_fail(r, error);
  dos::dos_succeed(r);
}

bool long_path(Machine& m, Regs& r, uint16_t offset, std::string* path) {
  if (dos::read_path(m, linear(r.ds, offset), dos::kMaxLongPath, path)) return true;
  dos::dos_fail(r, dos_error::kPathNotFound);
  return false;
}

// A0h: volume information of the root DS:DX: BX flags (4000h long names,
// 0002h case kept), CX 255 (longest name), DX 260 (longest path); "FAT" at
// ES:DI when CX leaves room.
void volume_information(Machine& m, Regs& r) {
  if (r.cx() >= 4) m.memory.write(linear(r.es, r.di()), "FAT", 4);
  r.set_bx(0x4002);
  r.set_cx(255);
  r.set_dx(260);
  r.set_ax(0);
  dos::dos_succeed(r);
}

// The record at ES:DI: 00h attributes, 14h modified (DOS time and date when
// SI was 1), 1Ch size high, 20h size low, 2Ch the long name (260), 130h the
// short name (14).
void fill_record(Machine& m, Regs& r, const DosKernel::Found& f) {
  uint32_t at = linear(r.es, r.di());
  m.memory.fill(at, 0, 0x13E);
  m.memory.write32(at, f.attributes);
  m.memory.write16(at + 0x14, f.time);
  m.memory.write16(at + 0x16, f.date);
  m.memory.write32(at + 0x20, f.size);
  m.memory.write(at + 0x2C, f.name.data(), std::min<size_t>(f.name.size(), 259));
  m.memory.write(at + 0x130, f.short_name.data(), std::min<size_t>(f.short_name.size(), 13));
  r.set_cx(0);                                          // no character was left unconverted
}

// 4Eh: first entry matching DS:DX, CL the mask, CH the bits required; AX
// the search's handle for 4Fh and A1h.
void find_first(Machine& m, Regs& r) {
  std::string path;
  if (!long_path(m, r, r.dx(), &path)) return;
  auto& searches = m.dos.long_searches;
  auto slot = std::find(searches.begin(), searches.end(), std::nullopt);
  if (slot == searches.end() && searches.size() >= kMaxLongSearches)
    return dos::dos_fail(r, dos_error::kTooManyOpenFiles);
  DosKernel::Search s;
  DosKernel::Found f;
  if (uint16_t error = m.dos.find_first(path, r.cl(), r.ch(), true, &s, &f)) return dos::dos_fail(r, error);
  if (slot == searches.end()) slot = searches.insert(searches.end(), std::nullopt);
  *slot = s;
  fill_record(m, r, f);
  r.set_ax(uint16_t(slot - searches.begin() + 1));
  dos::dos_succeed(r);
}

DosKernel::Search* search_of(Machine& m, uint16_t handle) {
  auto& searches = m.dos.long_searches;
  if (handle == 0 || handle > searches.size() || !searches[handle - 1u]) return nullptr;
  return &*searches[handle - 1u];
}

// 4Fh: next entry of search BX into ES:DI.
void find_next(Machine& m, Regs& r) {
  DosKernel::Search* s = search_of(m, r.bx());
  if (!s) return dos::dos_fail(r, dos_error::kInvalidHandle);
  DosKernel::Found f;
  if (uint16_t error = m.dos.find_next(s, &f)) return dos::dos_fail(r, error);
  fill_record(m, r, f);
  dos::dos_succeed(r);
}

// A1h: the search BX is done.
void find_close(Machine& m, Regs& r) {
  if (!search_of(m, r.bx())) return dos::dos_fail(r, dos_error::kInvalidHandle);
  m.dos.long_searches[r.bx() - 1u].reset();
  dos::dos_succeed(r);
}

// 43h: BL 0 attributes of DS:DX into CX, BL 1 set from CX.
void attributes(Machine& m, Regs& r) {
  std::string path;
  if (!long_path(m, r, r.dx(), &path)) return;
  if (r.bl() == 1) return answer(r, m.dos.set_attributes(path, uint8_t(r.cx())));
  if (r.bl() != 0) return dos::dos_fail(r, dos_error::kInvalidFunction);
  uint8_t bits = 0;
  uint16_t error = m.dos.get_attributes(path, &bits);
  if (!error) r.set_cx(bits);
  answer(r, error);
}

// 47h: the current directory of drive DL (0 current) at DS:SI, 260 bytes.
void current_directory(Machine& m, Regs& r) {
  int drive = r.dl() == 0 ? m.dos.drives.current() : r.dl() - 1;
  std::string path;
  if (uint16_t error = m.dos.current_directory(drive, &path)) return dos::dos_fail(r, error);
  path.resize(std::min<size_t>(path.size(), dos::kMaxLongPath - 1));
  m.memory.write(linear(r.ds, r.si()), path.c_str(), path.size() + 1);
  dos::dos_succeed(r);
}

template <uint16_t (DosKernel::*Operation)(const std::string&)>
void on_directory(Machine& m, Regs& r) {
  std::string path;
  if (long_path(m, r, r.dx(), &path)) answer(r, (m.dos.*Operation)(path));
}

// 6Ch: DS:SI opened with BX's access (DX 01h open, 02h truncate, 10h
// create when missing); CX the attributes of a new file. AX the handle,
// CX what was done: 1 opened, 2 created, 3 truncated.
void create_or_open(Machine& m, Regs& r) {
  std::string path;
  if (!long_path(m, r, r.si(), &path)) return;
  int drive;
  Located at;
  if (uint16_t error = m.dos.locate(path, &drive, &at)) return dos::dos_fail(r, error);
  uint8_t action = uint8_t(r.dx());
  uint16_t handle = 0, error = 0, done = 0;
  if (at.exists && (action & 0x03) == 1) {
    error = m.dos.open_file(path, uint8_t(r.bx()), &handle);
    done = 1;
  } else if (at.exists && (action & 0x03) == 2) {
    error = m.dos.create_file(path, uint8_t(r.cx()), false, &handle);
    done = 3;
  } else if (!at.exists && (action & 0x10)) {
    error = m.dos.create_file(path, uint8_t(r.cx()), true, &handle);
    done = 2;
  } else {
    error = at.exists ? dos_error::kFileExists : dos_error::kFileNotFound;
  }
  if (error) return dos::dos_fail(r, error);
  r.set_ax(handle);
  r.set_cx(done);
  dos::dos_succeed(r);
}

const dos::Function kLongNameFunctions[] = {
    {0x39, on_directory<&DosKernel::make_directory>},
    {0x3A, on_directory<&DosKernel::remove_directory>},
    {0x3B, on_directory<&DosKernel::change_directory>},
    {0x43, attributes},
    {0x47, current_directory},
    {0x4E, find_first},
    {0x4F, find_next},
    {0x6C, create_or_open},
    {0xA0, volume_information},
    {0xA1, find_close},
};

// 71h: the long-name function AL.
void long_name_function(Machine& m, Regs& r) {
  if (m.dos.drives.long_names)
    for (const dos::Function& f : kLongNameFunctions)
      if (f.ah == r.al()) return f.handler(m, r);
  if (m.dos.drives.long_names) m.note_unimplemented(0x21, r);
  dos::dos_fail(r, m.dos.drives.long_names ? dos_error::kInvalidFunction : kNoLongNames);
}

const dos::Function kFunctions[] = {
    {0x71, long_name_function},
};

}  // namespace

dos::FunctionTable dos::long_name_functions() { return table_of(kFunctions); }

}  // namespace emu
