// Program load (EXEC, load and go) and program end: the prefix, the
// environment, the MZ and COM images, and what DOS gives back at the end.
#include <algorithm>
#include <cctype>

#include "emu/pc/machine.h"

namespace emu {
namespace {

constexpr uint16_t kDosOwner = 8;           // DOS's own blocks, while EXEC builds
constexpr uint16_t kMinResident = 6;        // DOS keeps at least the prefix's first 96 bytes
constexpr uint16_t kComStackParas = 0x10;   // a COM file needs room for a stack
constexpr size_t kMaxCom = 0xFF00;          // a COM file and its prefix fill one segment

uint16_t word_at(const std::vector<uint8_t>& f, size_t at) { return uint16_t(f[at] | (f[at + 1] << 8)); }

// The name DOS writes into a program's control block: the file name without
// its extension, at most eight characters.
std::string block_name(const std::string& dos_path) {
  size_t start = dos_path.find_last_of("\\/:");
  std::string name = dos_path.substr(start == std::string::npos ? 0 : start + 1);
  name = name.substr(0, name.find('.'));
  if (name.size() > 8) name.resize(8);
  for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

struct Image {
  size_t offset = 0, bytes = 0;             // where the load image lies in the file
  uint32_t min_paras = 0, max_paras = 0;    // the program's block, prefix included
  bool mz = false;
  uint16_t relocations = 0, reloc_offset = 0;
  uint16_t cs = 0, ip = 0, ss = 0, sp = 0;
};

uint16_t parse(const std::vector<uint8_t>& f, Image* img) {
  img->mz = f.size() >= 2 && ((f[0] == 'M' && f[1] == 'Z') || (f[0] == 'Z' && f[1] == 'M'));
  if (!img->mz) {
    if (f.size() > kMaxCom - 2) return dos_error::kInsufficientMemory;
    img->bytes = f.size();
    img->min_paras = 0x10 + uint32_t((f.size() + 15) / 16) + kComStackParas;
    img->max_paras = 0xFFFF;
    return 0;
  }
  if (f.size() < 0x1C) return dos_error::kBadFormat;
  uint32_t last = word_at(f, 2), pages = word_at(f, 4);
  uint32_t size = pages * 512 - (last ? 512 - last : 0);
  size_t header = size_t(word_at(f, 8)) * 16;
  size_t end = std::min<size_t>(size, f.size());   // DOS loads what the file holds
  img->relocations = word_at(f, 6);
  img->reloc_offset = word_at(f, 0x18);
  if (pages == 0 || header > end || header < 0x1C ||
      size_t(img->reloc_offset) + size_t(img->relocations) * 4 > f.size())
    return dos_error::kBadFormat;
  img->offset = header;
  img->bytes = end - header;
  uint32_t image_paras = uint32_t((img->bytes + 15) / 16);
  img->min_paras = 0x10 + image_paras + word_at(f, 0x0A);
  img->max_paras = std::min<uint32_t>(0xFFFF, 0x10 + image_paras + word_at(f, 0x0C));
  img->ss = word_at(f, 0x0E);
  img->sp = word_at(f, 0x10);
  img->ip = word_at(f, 0x14);
  img->cs = word_at(f, 0x16);
  return 0;
}

}  // namespace

LoadedProgram Machine::load_program(const std::vector<uint8_t>& file, const std::string& dos_path,
                                    const std::string& tail) {
  LoadedProgram out;
  Image img;
  if ((out.error = parse(file, &img)) != 0) return out;

  // Environment: NAME=VALUE strings, an empty one, a count of 1, the path.
  std::vector<uint8_t> env;
  for (const std::string& v : environment) {
    env.insert(env.end(), v.begin(), v.end());
    env.push_back(0);
  }
  if (environment.empty()) env.push_back(0);
  env.push_back(0);
  env.push_back(1);
  env.push_back(0);
  env.insert(env.end(), dos_path.begin(), dos_path.end());
  env.push_back(0);

  uint16_t env_seg = 0, psp = 0;
  if ((out.error = dos_allocate(uint16_t((env.size() + 15) / 16), kDosOwner, &env_seg, nullptr)) != 0) return out;
  uint16_t largest = dos_largest_free();
  if (largest < img.min_paras) {
    dos_free(env_seg);
    out.error = dos_error::kInsufficientMemory;
    return out;
  }
  uint16_t paras = uint16_t(std::max(img.min_paras, std::min<uint32_t>(largest, img.max_paras)));
  dos_allocate(paras, kDosOwner, &psp, nullptr);
  memory.write16(linear(uint16_t(env_seg - 1), 1), psp);
  memory.write16(linear(uint16_t(psp - 1), 1), psp);
  std::string name = block_name(dos_path);
  for (size_t i = 0; i < name.size(); ++i) memory.write8(linear(uint16_t(psp - 1), uint16_t(8 + i)), uint8_t(name[i]));
  memory.write(linear(env_seg, 0), env.data(), env.size());

  // The prefix.
  uint32_t p = linear(psp, 0);
  for (uint32_t i = 0; i < 0x100; ++i) memory.write8(p + i, 0);
  memory.write16(p + 0x00, 0x20CD);                      // INT 20h
  memory.write16(p + 0x02, uint16_t(psp + paras));       // first segment beyond the block
  const uint8_t cpm_call[] = {0x9A, 0xF0, 0xFE, 0x1D, 0xF0};
  memory.write(p + 0x05, cpm_call, sizeof cpm_call);
  memory.write32(p + 0x0A, vector(0x22));
  memory.write32(p + 0x0E, vector(0x23));
  memory.write32(p + 0x12, vector(0x24));
  memory.write16(p + 0x16, current_psp ? current_psp : kShellPsp);
  const uint8_t handles[5] = {1, 1, 1, 0, 2};            // CON, CON, CON, AUX, PRN
  for (uint32_t i = 0; i < 20; ++i) memory.write8(p + 0x18 + i, i < 5 ? handles[i] : 0xFF);
  memory.write16(p + 0x2C, env_seg);
  memory.write16(p + 0x32, 20);
  memory.write32(p + 0x34, (uint32_t(psp) << 16) | 0x18);
  memory.write32(p + 0x38, 0xFFFFFFFF);
  memory.write16(p + 0x40, 0x0005);                      // DOS 5.0
  const uint8_t dos_call[] = {0xCD, 0x21, 0xCB};         // INT 21h, RETF
  memory.write(p + 0x50, dos_call, sizeof dos_call);
  for (uint32_t fcb : {0x5Cu, 0x6Cu})
    for (uint32_t i = 1; i < 12; ++i) memory.write8(p + fcb + i, ' ');
  size_t n = std::min<size_t>(tail.size(), 126);
  memory.write8(p + 0x80, uint8_t(n));
  memory.write(p + 0x81, tail.data(), n);
  memory.write8(p + 0x81 + uint32_t(n), 0x0D);

  // The image.
  if (img.mz) {
    uint16_t load = uint16_t(psp + 0x10);
    memory.write(linear(load, 0), file.data() + img.offset, img.bytes);
    for (uint16_t i = 0; i < img.relocations; ++i) {
      size_t at = img.reloc_offset + size_t(i) * 4;
      uint32_t where = linear(uint16_t(load + word_at(file, at + 2)), word_at(file, at));
      memory.write16(where, uint16_t(memory.read16(where) + load));
    }
    out.cs = uint16_t(load + img.cs);
    out.ip = img.ip;
    out.ss = uint16_t(load + img.ss);
    out.sp = img.sp;
  } else {
    memory.write(linear(psp, 0x100), file.data(), img.bytes);
    out.cs = out.ss = psp;
    out.ip = 0x100;
    out.sp = paras >= 0x1000 ? 0xFFFE : uint16_t(paras * 16 - 2);
    memory.write16(linear(out.ss, out.sp), 0);             // RET ends through PSP:0
  }
  out.psp = psp;
  out.environment = env_seg;
  current_psp = psp;
  dta_segment = psp;
  dta_offset = 0x80;
  line_length_ = -1;
  return out;
}

uint32_t Machine::end_program() {
  if (!program_end) return 0;
  ProgramEnd end = *program_end;
  program_end.reset();
  uint16_t psp = current_psp;
  if (psp == 0) return 0;
  uint32_t p = linear(psp, 0);
  set_vector(0x22, uint16_t(memory.read32(p + 0x0A) >> 16), uint16_t(memory.read32(p + 0x0A)));
  set_vector(0x23, uint16_t(memory.read32(p + 0x0E) >> 16), uint16_t(memory.read32(p + 0x0E)));
  set_vector(0x24, uint16_t(memory.read32(p + 0x12) >> 16), uint16_t(memory.read32(p + 0x12)));
  uint16_t parent = memory.read16(p + 0x16);

  uint32_t kept = 0;
  if (end.resident) {
    uint16_t keep = std::max(end.resident_paragraphs, kMinResident);
    dos_resize(psp, keep, nullptr);  // a block that cannot grow stays as it is
    for (const MemoryBlock& b : dos_memory_blocks())
      if (b.segment == psp) kept = uint32_t(b.paragraphs) * 16;
  } else {
    dos_free_owned(psp);
  }
  last_exit = uint16_t((end.resident ? 0x0300 : 0) | end.code);
  current_psp = parent == psp ? 0 : parent;
  dta_segment = current_psp;
  dta_offset = 0x80;
  line_length_ = -1;
  return kept;
}

}  // namespace emu
