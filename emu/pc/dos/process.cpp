// Program load (EXEC, load and go) and program end: the prefix, the
// environment, the MZ and COM images, and what DOS gives back at the end;
// INT 21h 00h, 31h, 4Ch, 4Dh, 50h, 51h, 62h and INT 20h, 27h.
#include <algorithm>
#include <cctype>

#include "emu/pc/dos/int21.h"
#include "emu/pc/dos/psp.h"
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

uint16_t parse_com(const std::vector<uint8_t>& f, Image* img) {
  if (f.size() > kMaxCom - 2) return dos_error::kInsufficientMemory;
  img->bytes = f.size();
  img->min_paras = 0x10 + uint32_t((f.size() + 15) / 16) + kComStackParas;
  img->max_paras = 0xFFFF;
  return 0;
}

uint16_t parse_mz(const std::vector<uint8_t>& f, Image* img) {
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

uint16_t parse(const std::vector<uint8_t>& f, Image* img) {
  img->mz = f.size() >= 2 && ((f[0] == 'M' && f[1] == 'Z') || (f[0] == 'Z' && f[1] == 'M'));
  return img->mz ? parse_mz(f, img) : parse_com(f, img);
}

// The environment block: NAME=VALUE strings, an empty one, a count of 1,
// the program's path.
std::vector<uint8_t> environment_block(const std::vector<std::string>& variables, const std::string& dos_path) {
  std::vector<uint8_t> env;
  for (const std::string& v : variables) {
    env.insert(env.end(), v.begin(), v.end());
    env.push_back(0);
  }
  if (variables.empty()) env.push_back(0);
  env.push_back(0);
  env.push_back(1);
  env.push_back(0);
  env.insert(env.end(), dos_path.begin(), dos_path.end());
  env.push_back(0);
  return env;
}

// Copies the image behind the prefix and says where the program starts.
void load_image(Memory& memory, const std::vector<uint8_t>& file, const Image& img, uint16_t paras,
                LoadedProgram* out) {
  uint16_t psp = out->psp;
  if (!img.mz) {
    memory.write(linear(psp, 0x100), file.data(), img.bytes);
    out->cs = out->ss = psp;
    out->ip = 0x100;
    out->sp = paras >= 0x1000 ? 0xFFFE : uint16_t(paras * 16 - 2);
    memory.write16(linear(out->ss, out->sp), 0);  // RET ends through PSP:0
    return;
  }
  uint16_t load = uint16_t(psp + 0x10);
  memory.write(linear(load, 0), file.data() + img.offset, img.bytes);
  for (uint16_t i = 0; i < img.relocations; ++i) {
    size_t at = img.reloc_offset + size_t(i) * 4;
    uint32_t where = linear(uint16_t(load + word_at(file, at + 2)), word_at(file, at));
    memory.write16(where, uint16_t(memory.read16(where) + load));
  }
  out->cs = uint16_t(load + img.cs);
  out->ip = img.ip;
  out->ss = uint16_t(load + img.ss);
  out->sp = img.sp;
}

void set_vector_from(Machine& m, uint8_t vector, uint32_t saved) {
  m.set_vector(vector, uint16_t(saved >> 16), uint16_t(saved));
}

}  // namespace

void DosKernel::make_running(uint16_t psp) {
  current_psp = psp;
  dta = DiskTransferArea{psp, 0x80};
  console.line_length = -1;
}

LoadedProgram DosKernel::load_program(const std::vector<uint8_t>& file, const std::string& dos_path,
                                      const std::string& tail) {
  Memory& memory = machine_.memory;
  LoadedProgram out;
  Image img;
  if ((out.error = parse(file, &img)) != 0) return out;
  std::vector<uint8_t> env = environment_block(environment, dos_path);
  uint16_t env_seg = 0, psp = 0;
  if ((out.error = allocate(uint16_t((env.size() + 15) / 16), kDosOwner, &env_seg, nullptr)) != 0) return out;
  uint16_t largest = largest_free();
  if (largest < img.min_paras) {
    free(env_seg);
    out.error = dos_error::kInsufficientMemory;
    return out;
  }
  uint16_t paras = uint16_t(std::max(img.min_paras, std::min<uint32_t>(largest, img.max_paras)));
  allocate(paras, kDosOwner, &psp, nullptr);
  memory.write16(linear(uint16_t(env_seg - 1), 1), psp);
  memory.write16(linear(uint16_t(psp - 1), 1), psp);
  std::string name = block_name(dos_path);
  memory.write(linear(uint16_t(psp - 1), 8), name.data(), name.size());
  memory.write(linear(env_seg, 0), env.data(), env.size());
  write_prefix(memory, psp,
               PrefixFields{uint16_t(psp + paras), current_psp ? current_psp : kShellPsp, env_seg,
                            machine_.vector(0x22), machine_.vector(0x23), machine_.vector(0x24), tail});
  // DOS cuts a longer tail too, but silently: a cut "/A219" reads "/A2".
  if (tail.size() > psp::kMaxTail)
    machine_.note("the command tail of " + dos_path + " was cut to " + std::to_string(psp::kMaxTail) +
                  " characters (" + std::to_string(tail.size()) + " given)");
  out.psp = psp;
  out.environment = env_seg;
  load_image(memory, file, img, paras, &out);
  make_running(psp);
  return out;
}

uint32_t DosKernel::end_program() {
  if (!program_end) return 0;
  ProgramEnd end = *program_end;
  program_end.reset();
  uint16_t psp = current_psp;
  if (psp == 0) return 0;
  uint32_t p = linear(psp, 0);
  set_vector_from(machine_, 0x22, machine_.memory.read32(p + psp::kTerminate));
  set_vector_from(machine_, 0x23, machine_.memory.read32(p + psp::kCtrlBreak));
  set_vector_from(machine_, 0x24, machine_.memory.read32(p + psp::kCriticalError));
  uint16_t parent = machine_.memory.read16(p + psp::kParent);
  uint32_t kept = 0;
  if (end.resident) {
    uint16_t keep = std::max(end.resident_paragraphs, kMinResident);
    resize(psp, keep, nullptr);  // a block that cannot grow stays as it is
    for (const MemoryBlock& b : memory_blocks())
      if (b.segment == psp) kept = uint32_t(b.paragraphs) * 16;
  } else {
    free_owned(psp);
    handles.close_owned(psp);                  // DOS closes what an ending program left open
  }
  last_exit = uint16_t((end.resident ? 0x0300 : 0) | end.code);
  make_running(parent == psp ? 0 : parent);
  return kept;
}

void DosKernel::int20(Regs&) { program_end = ProgramEnd{0, false, 0}; }

// INT 27h: DX bytes from the prefix stay resident.
void DosKernel::int27(Regs& r) { program_end = ProgramEnd{0, true, uint16_t((r.dx() + 15u) / 16u)}; }

namespace {

void terminate(Machine& m, Regs&) { m.dos.program_end = ProgramEnd{0, false, 0}; }
void keep_resident(Machine& m, Regs& r) { m.dos.program_end = ProgramEnd{r.al(), true, r.dx()}; }
void exit_program(Machine& m, Regs& r) { m.dos.program_end = ProgramEnd{r.al(), false, 0}; }
// 4Dh: AH how the last program ended (0 normally, 3 resident), AL its code.
void exit_code(Machine& m, Regs& r) { r.set_ax(m.dos.last_exit); }
void set_psp(Machine& m, Regs& r) { m.dos.current_psp = r.bx(); }
void get_psp(Machine& m, Regs& r) { r.set_bx(m.dos.current_psp); }

const dos::Function kFunctions[] = {
    {0x00, terminate}, {0x31, keep_resident}, {0x4C, exit_program}, {0x4D, exit_code},
    {0x50, set_psp},   {0x51, get_psp},       {0x62, get_psp},
};

}  // namespace

dos::FunctionTable dos::process_functions() { return table_of(kFunctions); }

}  // namespace emu
