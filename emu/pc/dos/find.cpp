// Directory searches: INT 21h 4Eh (find first), 4Fh (find next), and the
// search itself, which the long-name search (lfn.cpp) shares.
//
// Real DOS keeps a search in the 21 reserved bytes at the start of the DTA;
// so does this one, and nothing else: a search a program drops holds
// nothing. The bytes: 00h the drive + 1, 01h the pattern in its 11
// characters, 0Ch the mask, 0Dh the next candidate (word), 0Fh the
// directory's number in the kernel's table of searched directories (word),
// 11h a check of the directory's name (dword), so that a DTA whose number
// was given to another directory since ends its search instead of going on
// in the wrong place.
#include <ctime>
#include <map>

#include "emu/pc/dos/int21.h"
#include "emu/pc/dos/names.h"
#include "emu/pc/machine.h"

namespace emu {
namespace {

constexpr uint8_t kHidden = 0x02, kSystem = 0x04, kLabel = 0x08, kDirectory = 0x10;

void dos_time(time_t t, uint16_t* time, uint16_t* date) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  if (tm.tm_year < 80) tm = std::tm{0, 0, 0, 1, 0, 80, 0, 0, 0, 0, nullptr};
  *date = uint16_t(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  *time = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

bool lets_through(const DosKernel::Search& s, uint8_t bits) {
  if (bits & kLabel) return s.mask & kLabel;
  if (s.mask == kLabel) return false;
  if ((bits & (kHidden | kSystem | kDirectory)) & ~s.mask) return false;
  return (bits & s.required) == s.required;
}

bool name_matches(const DosKernel::Search& s, const DosKernel::Found& f) {
  if (!s.long_names) return dos_names::matches_83(s.pattern, f.short_name);  // the pattern in its 11 characters
  return dos_names::matches_long(s.pattern, f.name) || dos_names::matches_long(s.pattern, f.short_name);
}

// Candidate `index` of the directory: the label, ".", "..", then the entries.
bool candidate(DosKernel& k, const DosKernel::Search& s, const std::vector<DirEntry>& entries, uint32_t index,
                      DosKernel::Found* f) {
  bool root = s.directory == "\\";
  std::string label = k.drives.label(s.drive);
  std::vector<std::string> specials;
  if (root && !label.empty()) specials.push_back(label);
  if (!root) specials = {".", ".."};
  *f = DosKernel::Found();
  if (index < specials.size()) {
    f->name = f->short_name = specials[index];
    f->attributes = root ? kLabel : kDirectory;
    dos_time(0, &f->time, &f->date);
    return true;
  }
  index -= uint32_t(specials.size());
  if (index >= entries.size()) return false;
  DirEntry e = entries[index];
  Drives::refresh(e);
  f->name = e.host_name;
  f->short_name = e.short_name;
  f->attributes = k.drives.attributes(e);
  f->size = e.size > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(e.size);
  dos_time(e.modified, &f->time, &f->date);
  return true;
}

}  // namespace

uint16_t DosKernel::find_next(Search* s, Found* f) {
  std::vector<DirEntry> entries;
  if (uint16_t error = drives.list(s->drive, s->directory, &entries)) return error;
  for (; candidate(*this, *s, entries, s->next, f); ++s->next)
    if (lets_through(*s, f->attributes) && (f->attributes & kLabel ? true : name_matches(*s, *f))) {
      ++s->next;
      return 0;
    }
  return dos_error::kNoMoreFiles;
}

uint16_t DosKernel::find_first(const std::string& path, uint8_t mask, uint8_t required, bool long_names, Search* s,
                               Found* f) {
  std::string rest;
  if (drives.split_drive(path, &s->drive, &rest) || !drives.mounted(s->drive)) return dos_error::kPathNotFound;
  size_t cut = rest.find_last_of("\\/");
  s->pattern = cut == std::string::npos ? rest : rest.substr(cut + 1);
  Located at;
  if (uint16_t error = drives.locate(s->drive, cut == std::string::npos ? "" : rest.substr(0, cut + 1), &at))
    return error;
  if (!at.exists || !at.entry.directory) return dos_error::kPathNotFound;
  if (s->pattern.empty()) return dos_error::kNoMoreFiles;
  if (!long_names) s->pattern = dos_names::pattern_83(s->pattern);
  s->directory = at.dos_path;
  s->mask = mask;
  s->required = required;
  s->long_names = long_names;
  s->next = 0;
  uint16_t error = find_next(s, f);
  return error == dos_error::kNoMoreFiles ? dos_error::kFileNotFound : error;
}

namespace {

constexpr uint32_t kDtaAttribute = 0x15, kDtaTime = 0x16, kDtaDate = 0x18, kDtaSize = 0x1A, kDtaName = 0x1E;

uint32_t check_of(const std::string& directory) {
  uint32_t h = 2166136261u;                         // FNV-1a
  for (char c : directory) h = (h ^ uint8_t(c)) * 16777619u;
  return h;
}

uint16_t number_of(DosKernel& k, int drive, const std::string& directory) {
  auto key = std::make_pair(drive, directory);
  auto it = k.searched_numbers.find(key);
  if (it != k.searched_numbers.end()) return it->second;
  uint16_t id = k.next_searched;
  k.next_searched = uint16_t((id + 1) % DosKernel::kSearchedDirectories);
  if (id < k.searched_directories.size()) {
    k.searched_numbers.erase(k.searched_directories[id]);
    k.searched_directories[id] = key;
  } else {
    k.searched_directories.push_back(key);
  }
  return k.searched_numbers[key] = id;
}

void save(Machine& m, uint32_t dta, const DosKernel::Search& s) {
  uint16_t id = number_of(m.dos, s.drive, s.directory);
  m.memory.write8(dta, uint8_t(s.drive + 1));
  m.memory.write(dta + 1, s.pattern.data(), 11);
  m.memory.write8(dta + 0x0C, s.mask);
  m.memory.write16(dta + 0x0D, uint16_t(s.next));
  m.memory.write16(dta + 0x0F, id);
  m.memory.write32(dta + 0x11, check_of(s.directory));
}

// False for reserved bytes this kernel did not write (or a program changed).
bool restore(Machine& m, uint32_t dta, DosKernel::Search* s) {
  const auto& dirs = m.dos.searched_directories;
  uint16_t id = m.memory.read16(dta + 0x0F);
  if (id >= dirs.size() || m.memory.read8(dta) != dirs[id].first + 1) return false;
  if (m.memory.read32(dta + 0x11) != check_of(dirs[id].second)) return false;
  s->drive = dirs[id].first;
  s->directory = dirs[id].second;
  s->pattern.resize(11);
  m.memory.read(dta + 1, &s->pattern[0], 11);
  s->mask = m.memory.read8(dta + 0x0C);
  s->next = m.memory.read16(dta + 0x0D);
  return true;
}

void fill_dta(Machine& m, uint32_t dta, const DosKernel::Found& f) {
  m.memory.write8(dta + kDtaAttribute, f.attributes);
  m.memory.write16(dta + kDtaTime, f.time);
  m.memory.write16(dta + kDtaDate, f.date);
  m.memory.write32(dta + kDtaSize, f.size);
  std::string name = f.short_name.substr(0, 12);
  name.resize(13, '\0');
  m.memory.write(dta + kDtaName, name.data(), 13);
}

void answer(Machine& m, Regs& r, uint16_t error, const DosKernel::Search& s, const DosKernel::Found& f) {
  uint32_t dta = linear(m.dos.dta.segment, m.dos.dta.offset);
  if (error) return dos::dos_fail(r, error);
  save(m, dta, s);
  fill_dta(m, dta, f);
  r.set_ax(0);
  dos::dos_succeed(r);
}

// 4Eh: the first entry matching DS:DX with mask CX, into the DTA.
void find_first(Machine& m, Regs& r) {
  std::string path;
  if (!dos::read_path(m, linear(r.ds, r.dx()), dos::kMaxPath, &path)) return dos::dos_fail(r, dos_error::kPathNotFound);
  DosKernel::Search s;
  DosKernel::Found f;
  uint16_t error = m.dos.find_first(path, uint8_t(r.cx()), 0, false, &s, &f);
  answer(m, r, error, s, f);
}

// 4Fh: the next entry of the search in the DTA.
void find_next(Machine& m, Regs& r) {
  DosKernel::Search s;
  DosKernel::Found f;
  if (!restore(m, linear(m.dos.dta.segment, m.dos.dta.offset), &s)) return dos::dos_fail(r, dos_error::kNoMoreFiles);
  answer(m, r, m.dos.find_next(&s, &f), s, f);
}

const dos::Function kFunctions[] = {
    {0x4E, find_first},
    {0x4F, find_next},
};

}  // namespace

dos::FunctionTable dos::find_functions() { return table_of(kFunctions); }

}  // namespace emu
