#include "platform/dos_files.h"

#include "platform/dos.h"
#include "platform/interrupt.h"

namespace platform {
namespace {

using kumel32::ShortString;

// The transfer buffer during one call: the path, then the search record or
// the file record.
constexpr uint16_t kPathAt = 0;
constexpr uint16_t kPathRoom = 0x200;
constexpr uint16_t kRecordAt = 0x200;
constexpr uint16_t kRecordRoom = 0x140;         // a long-name find record is 13Eh bytes
constexpr unsigned kMaxEnvironment = 0x8000;    // DOS keeps an environment under 32 KB

bool long_names() { return long_names_offered(); }

uint32_t transfer_linear(uint16_t offset) { return uint32_t(transfer_segment()) * 16 + offset; }

// `path` as an ASCIIZ string at kPathAt; false when it cannot be passed whole.
bool put_path(const ShortString& path) {
  if (transfer_size() < size_t(kRecordAt) + kRecordRoom || path.length() + 1u > kPathRoom) return false;
  for (unsigned i = 0; i < path.length(); ++i)
    if (path.data()[i] == 0) return false;
  uint8_t zero = 0;
  conv_write(transfer_linear(kPathAt), path.data(), path.length());
  conv_write(transfer_linear(kPathAt + path.length()), &zero, 1);
  return true;
}

// A call on DS = the transfer buffer, DX the path: the status.
uint16_t dos_call(Regs& r) {
  r.ds = r.es = transfer_segment();
  intr(0x21, r);
  return (r.flags & kCarryFlag) ? uint16_t(r.eax) : 0;
}

// The call in `r` with the path at DS:DX (DS:SI for 716Ch).
uint16_t path_call(const ShortString& path, Regs& r) {
  if (!put_path(path)) return kStatusBadPath;
  if (uint16_t(r.eax) == 0x716C)
    r.esi = kPathAt;
  else
    r.edx = kPathAt;
  // Carry set going in: a DOS without the long-name functions may leave it
  // alone and only put 7100h into AX.
  r.flags = kCarryFlag;
  return dos_call(r);
}

uint16_t path_call(const ShortString& path, uint16_t ax) {
  Regs r = regs_ax(ax);
  return path_call(path, r);
}

// One trailing backslash off, but from "\" and "X:\".
ShortString without_trailing_backslash(const ShortString& path) {
  ShortString p = path;
  unsigned n = p.length();
  bool bare_root = n == 1 || (n == 3 && p[2] == ':');
  if (n > 0 && p[int(n)] == '\\' && !bare_root) p.set_length(n - 1);
  return p;
}

uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }

bool is_letter(uint8_t c) { return upper(c) >= 'A' && upper(c) <= 'Z'; }

void read_name(uint32_t at, unsigned room, ShortString* name) {
  uint8_t buffer[260];
  conv_read(at, buffer, room);
  name->set_length(0);
  for (unsigned i = 0; i < room && buffer[i] != 0 && i < 255; ++i) name->push_back(buffer[i]);
}

}  // namespace


// --- Searches.

namespace {

// The entry DOS left in the transfer buffer: the 8.3 DTA or the long record.
void take_entry(bool long_record, FoundEntry* e) {
  uint32_t at = transfer_linear(kRecordAt);
  uint8_t head[0x24];
  conv_read(at, head, sizeof head);
  auto dword = [&](unsigned i) { return uint32_t(head[i] | head[i + 1] << 8 | head[i + 2] << 16 | uint32_t(head[i + 3]) << 24); };
  if (long_record) {
    e->ATTR = head[0];
    e->TIME = dword(0x14) >> 16 | dword(0x14) << 16;     // DOS keeps time, then date
    e->SIZE = int32_t(dword(0x20));
    read_name(at + 0x2C, 256, &e->NAME);
    return;
  }
  e->ATTR = head[0x15];
  e->TIME = dword(0x16) >> 16 | dword(0x16) << 16;
  e->SIZE = int32_t(dword(0x1A));
  read_name(at + 0x1E, 13, &e->NAME);
}

uint16_t short_search(Regs& r, Search* s, FoundEntry* e, bool first) {
  Regs dta = regs_ax(0x1A00);
  dta.edx = kRecordAt;
  dos_call(dta);
  if (!first) conv_write(transfer_linear(kRecordAt), s->dta, sizeof s->dta);
  uint16_t status = dos_call(r);
  if (status) return status;
  conv_read(transfer_linear(kRecordAt), s->dta, sizeof s->dta);
  take_entry(false, e);
  return 0;
}

}  // namespace

uint16_t find_first(const ShortString& path, uint8_t mask, Search* s, FoundEntry* e) {
  find_close(s);
  if (!long_names()) {
    if (!put_path(path)) return kStatusBadPath;
    Regs r = regs_ax(0x4E00);
    r.ecx = mask;
    r.edx = kPathAt;
    return short_search(r, s, e, true);
  }
  Regs r = regs_ax(0x714E);
  r.ecx = mask;                                          // CH 0: no bit required
  r.esi = 1;                                             // times in DOS form
  r.edi = kRecordAt;
  uint16_t status = path_call(path, r);
  if (status) return status;
  s->handle = uint16_t(r.eax);
  take_entry(true, e);
  return 0;
}

uint16_t find_next(Search* s, FoundEntry* e) {
  uint16_t status;
  if (!long_names()) {
    Regs r = regs_ax(0x4F00);
    return short_search(r, s, e, false);
  }
  if (s->handle == 0) return 18;                         // no more files: the search has ended
  Regs r = regs_ax(0x714F);
  r.ebx = s->handle;
  r.esi = 1;
  r.edi = kRecordAt;
  r.flags = kCarryFlag;
  status = dos_call(r);
  if (status) {
    find_close(s);
    return status;
  }
  take_entry(true, e);
  return 0;
}

void find_close(Search* s) {
  if (s->handle == 0) return;
  Regs r = regs_ax(0x71A1);
  r.ebx = s->handle;
  dos_call(r);
  s->handle = 0;
}

// --- Attributes, directories.

uint16_t get_attributes(const ShortString& path, uint16_t* attributes) {
  Regs r = regs_ax(long_names() ? 0x7143 : 0x4300);      // 7143h: BL 0, get
  uint16_t status = path_call(path, r);
  if (status == 0) *attributes = uint16_t(r.ecx);
  return status;
}

uint16_t current_directory(ShortString* out) {
  Regs r = regs_ax(0x1900);
  dos_call(r);
  uint8_t drive = uint8_t('A' + (r.eax & 0xFF));
  r = regs_ax(long_names() ? 0x7147 : 0x4700);
  r.edx = 0;                                             // DL 0: the current drive
  r.esi = kRecordAt;
  r.flags = kCarryFlag;
  if (uint16_t status = dos_call(r)) return status;
  ShortString dir;
  read_name(transfer_linear(kRecordAt), 256, &dir);
  out->set_length(0);
  out->push_back(drive);
  out->push_back(':');
  out->push_back('\\');
  for (unsigned i = 0; i < dir.length() && out->length() < 255; ++i) out->push_back(upper(dir.data()[i]));
  return 0;
}

uint16_t change_directory(const ShortString& path) {
  if (path.length() >= 2 && path[2] == ':' && is_letter(path[1])) {
    uint8_t wanted = uint8_t(upper(path[1]) - 'A');
    Regs r = regs_ax(0x0E00);
    r.edx = wanted;
    dos_call(r);
    r = regs_ax(0x1900);
    dos_call(r);
    if ((r.eax & 0xFF) != wanted) return 15;             // invalid drive
    if (path.length() == 2) return 0;
  }
  return path_call(without_trailing_backslash(path), long_names() ? 0x713B : 0x3B00);
}

uint16_t make_directory(const ShortString& path) {
  return path_call(without_trailing_backslash(path), long_names() ? 0x7139 : 0x3900);
}

// --- The environment.

ShortString get_env(const ShortString& name) {
  ShortString value;
  uint32_t at = uint32_t(environment_segment()) * 16;
  if (at == 0) return value;
  unsigned i = 0;
  for (;;) {                                             // one "NAME=VALUE" a pass
    uint8_t c = 0;
    conv_read(at + i, &c, 1);
    if (c == 0 || i >= kMaxEnvironment) return value;
    unsigned j = 0;
    bool same = true;
    for (;; ++i, ++j) {
      conv_read(at + i, &c, 1);
      if (c == '=' || c == 0 || i >= kMaxEnvironment) break;
      if (j >= name.length() || upper(c) != upper(name.data()[j])) same = false;
    }
    if (c != '=') {                                      // an entry without "=": passed over
      ++i;
      continue;
    }
    same = same && j == name.length();
    for (++i; c != 0 && i < kMaxEnvironment; ++i) {
      conv_read(at + i, &c, 1);
      if (same && c != 0 && value.length() < 255) value.push_back(c);
    }
    if (same) return value;
  }
}

// --- Files.

uint16_t create_new_file(const ShortString& path, uint16_t* handle) {
  Regs r = regs_ax(long_names() ? 0x716C : 0x5B00);
  r.ebx = 2;                                             // 716Ch: read and write
  r.ecx = 0;                                             // no attributes
  r.edx = 0x10;                                          // 716Ch: create, never open
  uint16_t status = path_call(path, r);
  if (status == 0) *handle = uint16_t(r.eax);
  return status;
}

uint16_t close_handle(uint16_t handle) {
  Regs r = regs_ax(0x3E00);
  r.ebx = handle;
  return dos_call(r);
}

// --- The file of records.

namespace {

uint16_t open_records(const ShortString& path, bool create, RecordFile* f) {
  record_close(f);
  Regs r = regs_ax(create ? 0x3C00 : 0x3D02);            // create: no attributes; open: read and write
  if (long_names()) {
    r = regs_ax(0x716C);
    r.ebx = 2;
    r.edx = create ? 0x12 : 0x01;                        // create or truncate / open only
  }
  uint16_t status = path_call(path, r);
  if (status) return status;
  f->handle = uint16_t(r.eax);
  f->open = true;
  f->position = 0;
  return 0;
}

uint16_t move_to(RecordFile* f, uint8_t origin, uint32_t offset, uint32_t* where) {
  Regs r = regs_ax(uint16_t(0x4200 | origin));
  r.ebx = f->handle;
  r.ecx = offset >> 16;
  r.edx = offset & 0xFFFF;
  if (uint16_t status = dos_call(r)) return status;
  *where = (r.edx & 0xFFFF) << 16 | (r.eax & 0xFFFF);
  return 0;
}

uint16_t transfer(RecordFile* f, uint16_t ax, uint16_t* done) {
  if (!f->open) return 6;                                // invalid handle
  Regs r = regs_ax(ax);
  r.ebx = f->handle;
  r.ecx = kRecordSize;
  r.edx = kRecordAt;
  if (uint16_t status = dos_call(r)) return status;
  *done = uint16_t(r.eax);
  return 0;
}

}  // namespace

uint16_t record_create(const ShortString& path, RecordFile* f) { return open_records(path, true, f); }
uint16_t record_open(const ShortString& path, RecordFile* f) { return open_records(path, false, f); }

uint16_t record_read(RecordFile* f, uint8_t* record) {
  uint16_t done = 0;
  if (uint16_t status = transfer(f, 0x3F00, &done)) return status;
  if (done != kRecordSize) {
    uint32_t back;                                       // where it was: a short read moves nothing on
    move_to(f, 0, uint32_t(f->position) * kRecordSize, &back);
    return kStatusShortRead;
  }
  conv_read(transfer_linear(kRecordAt), record, kRecordSize);
  ++f->position;
  return 0;
}

uint16_t record_write(RecordFile* f, const uint8_t* record) {
  if (!f->open) return 6;
  conv_write(transfer_linear(kRecordAt), record, kRecordSize);
  uint16_t done = 0;
  if (uint16_t status = transfer(f, 0x4000, &done)) return status;
  if (done != kRecordSize) {
    uint32_t back;                                       // a part record would shift every later one
    move_to(f, 0, uint32_t(f->position) * kRecordSize, &back);
    Regs cut = regs_ax(0x4000);                          // a write of 0 bytes cuts the file there
    cut.ebx = f->handle;
    dos_call(cut);
    return kStatusDiskFull;
  }
  ++f->position;
  return 0;
}

uint16_t record_seek(RecordFile* f, int32_t index) {
  if (!f->open) return 6;
  if (index < 0 || index > 0x7FFFFF) return 25;          // seek error: beyond what 32 bits hold
  uint32_t where = 0;
  if (uint16_t status = move_to(f, 0, uint32_t(index) * kRecordSize, &where)) return status;
  f->position = index;
  return 0;
}

uint16_t record_count(RecordFile* f, int32_t* count) {
  if (!f->open) return 6;
  uint32_t size = 0, back = 0;
  if (uint16_t status = move_to(f, 2, 0, &size)) return status;
  if (uint16_t status = move_to(f, 0, uint32_t(f->position) * kRecordSize, &back)) return status;
  *count = int32_t(size / kRecordSize);
  return 0;
}

uint16_t record_end(RecordFile* f, bool* at_end) {
  int32_t count = 0;
  if (uint16_t status = record_count(f, &count)) return status;
  *at_end = f->position >= count;
  return 0;
}

uint16_t record_close(RecordFile* f) {
  if (!f->open) return 0;
  f->open = false;
  return close_handle(f->handle);
}

}  // namespace platform
