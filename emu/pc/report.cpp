#include "emu/pc/report.h"

#include <cstdio>
#include <sstream>

namespace emu {
namespace {

// Code page 437, 80h to FFh.
const char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Control-code positions as the screen shows them.
const char16_t kLow[32] = {0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                           0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                           0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                           0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

std::string utf8(char32_t u) {
  std::string s;
  if (u < 0x80) {
    s.push_back(char(u));
  } else if (u < 0x800) {
    s.push_back(char(0xC0 | (u >> 6)));
    s.push_back(char(0x80 | (u & 0x3F)));
  } else {
    s.push_back(char(0xE0 | (u >> 12)));
    s.push_back(char(0x80 | ((u >> 6) & 0x3F)));
    s.push_back(char(0x80 | (u & 0x3F)));
  }
  return s;
}

std::string json_string(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(char(c));
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out.push_back(char(c));
    }
  }
  return out + "\"";
}

std::string hex4(uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v);
  return buf;
}

}  // namespace

std::string cp437_to_utf8(uint8_t c) {
  if (c < 0x20) return utf8(kLow[c]);
  if (c == 0x7F) return utf8(0x2302);
  if (c < 0x80) return utf8(c);
  return utf8(kHigh[c - 0x80]);
}

std::string screen_row_utf8(const Machine& m, int row) {
  std::string raw = m.screen_line(row);
  size_t end = raw.find_last_not_of(" \0", std::string::npos, 2);
  raw.resize(end == std::string::npos ? 0 : end + 1);
  std::string out;
  for (unsigned char c : raw) out += cp437_to_utf8(c);
  return out;
}

std::string format_text(const Machine& m, const RunReport& report) {
  std::ostringstream s;
  s << "screen:\n";
  for (int row = 1; row <= kRows; ++row) s << "  |" << screen_row_utf8(m, row) << "\n";
  s << "cursor: column " << m.cursor_column() << ", row " << m.cursor_row() << "\n";
  for (const StepResult& run : report.runs) {
    s << "run: " << run.command << ": exit code " << run.exit_code << ", resident " << run.resident_bytes
      << " bytes";
    if (run.instructions) s << ", " << *run.instructions << " instructions";
    s << "\n";
  }
  s << "exit code: " << report.exit_code() << "\n";
  if (report.instructions) s << "instructions: " << *report.instructions << "\n";
  if (report.aborted) s << "aborted: " << *report.aborted << "\n";
  const MouseState& mouse = m.mouse;
  s << "mouse driver: " << (mouse.present ? "present" : "absent") << "\n";
  if (mouse.present) {
    s << "  cursor " << (mouse.visible() ? "shown" : "hidden") << " (counter " << mouse.visibility << ")"
      << ", text masks screen " << hex4(mouse.screen_mask) << "h cursor " << hex4(mouse.cursor_mask) << "h"
      << ", ratios " << mouse.ratio_h << "/" << mouse.ratio_v << "\n";
    s << "  requests:\n";
    for (const MouseCall& c : mouse.calls)
      s << "    [" << c.step << "] AX=" << hex4(c.ax) << " BX=" << hex4(c.bx) << " CX=" << hex4(c.cx)
        << " DX=" << hex4(c.dx) << "  ->  AX=" << hex4(c.out_ax) << " BX=" << hex4(c.out_bx)
        << " CX=" << hex4(c.out_cx) << " DX=" << hex4(c.out_dx) << "\n";
  }
  std::vector<MemoryBlock> blocks = m.dos_memory_blocks();
  if (!blocks.empty()) {
    s << "memory:\n";
    for (const MemoryBlock& b : blocks)
      s << "  " << hex4(b.segment) << "h " << b.paragraphs << " paragraphs, "
        << (b.owner ? "owner " + hex4(b.owner) + "h" : std::string("free"))
        << (b.name.empty() ? "" : " " + b.name) << "\n";
  }
  for (int v = 0; v < 256; ++v)
    if ((m.vector(uint8_t(v)) >> 16) != kRomSegment)
      s << "vector " << hex4(uint16_t(v)).substr(2) << "h: " << hex4(uint16_t(m.vector(uint8_t(v)) >> 16)) << ":"
        << hex4(uint16_t(m.vector(uint8_t(v)))) << "\n";
  for (const std::string& note : m.notes) s << "note: " << note << "\n";
  return s.str();
}

std::string format_json(const Machine& m, const RunReport& report) {
  std::ostringstream s;
  s << "{\"exit_code\":" << report.exit_code() << ",\"screen\":[";
  for (int row = 1; row <= kRows; ++row) s << (row > 1 ? "," : "") << json_string(screen_row_utf8(m, row));
  s << "],\"cursor\":{\"col\":" << m.cursor_column() << ",\"row\":" << m.cursor_row() << "}";
  const MouseState& mouse = m.mouse;
  s << ",\"mouse\":{\"present\":" << (mouse.present ? "true" : "false")
    << ",\"visible\":" << (mouse.visible() ? "true" : "false") << ",\"screen_mask\":" << mouse.screen_mask
    << ",\"cursor_mask\":" << mouse.cursor_mask << ",\"ratio\":[" << mouse.ratio_h << "," << mouse.ratio_v
    << "],\"calls\":[";
  for (size_t i = 0; i < mouse.calls.size(); ++i) {
    const MouseCall& c = mouse.calls[i];
    s << (i ? "," : "") << "{\"ax\":" << c.ax << ",\"bx\":" << c.bx << ",\"cx\":" << c.cx << ",\"dx\":" << c.dx
      << ",\"out\":{\"ax\":" << c.out_ax << ",\"bx\":" << c.out_bx << ",\"cx\":" << c.out_cx
      << ",\"dx\":" << c.out_dx << "},\"step\":" << c.step << "}";
  }
  s << "]},\"runs\":[";
  for (size_t i = 0; i < report.runs.size(); ++i) {
    const StepResult& r = report.runs[i];
    s << (i ? "," : "") << "{\"command\":" << json_string(r.command) << ",\"exit_code\":" << r.exit_code
      << ",\"resident_bytes\":" << r.resident_bytes;
    if (r.instructions) s << ",\"instructions\":" << *r.instructions;
    s << "}";
  }
  s << "],\"memory\":[";
  std::vector<MemoryBlock> blocks = m.dos_memory_blocks();
  for (size_t i = 0; i < blocks.size(); ++i)
    s << (i ? "," : "") << "{\"segment\":" << blocks[i].segment << ",\"paragraphs\":" << blocks[i].paragraphs
      << ",\"owner\":" << blocks[i].owner << ",\"name\":" << json_string(blocks[i].name) << "}";
  s << "],\"vectors\":[";
  bool first = true;
  for (int v = 0; v < 256; ++v) {
    uint32_t value = m.vector(uint8_t(v));
    if ((value >> 16) == kRomSegment) continue;
    s << (first ? "" : ",") << "{\"vector\":" << v << ",\"segment\":" << (value >> 16)
      << ",\"offset\":" << (value & 0xFFFF) << "}";
    first = false;
  }
  s << "]";
  if (report.instructions) s << ",\"instructions\":" << *report.instructions;
  if (report.aborted) s << ",\"aborted\":" << json_string(*report.aborted);
  s << ",\"notes\":[";
  for (size_t i = 0; i < m.notes.size(); ++i) s << (i ? "," : "") << json_string(m.notes[i]);
  s << "]}\n";
  return s.str();
}

}  // namespace emu
