/*
 * Renders a finished machine and its run report in two independent ways, as lines for a reader and
 * as one JSON object on a single line. Both entry points fill a string stream from top to bottom,
 * handing the mouse, the runs and the DOS state to helpers that append to the same stream. The
 * JSON helpers each begin with a comma, so they work only after a first member has been written
 * and before the closing brace. The machine and report are taken as const and only read.
 */
#include "emu/pc/report.h"

#include <cstdio>
#include <sstream>

#include "emu/pc/text.h"

namespace emu {
namespace {

// A JSON string of `s`. Bytes 80h-FFh are UTF-8 already in the screen's
// rows (screen_row_utf8); in every other string (commands, names, notes,
// reasons: DOS bytes, or host bytes that need not be UTF-8) they are code
// page 437, converted as the screen is, so the report is always valid JSON.
std::string json_string(const std::string& s, bool utf8 = false) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(char(c));
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else if (c >= 0x80 && !utf8) {
      out += cp437_to_utf8(c);
    } else {
      out.push_back(char(c));
    }
  }
  return out + "\"";
}

std::string hex4(uint16_t v) { return hex(v, 4); }

}  // namespace

std::string screen_row_utf8(const Machine& m, int row) {
  std::string raw = m.video.screen_line(row);
  // The length 2 is needed because the set holds a NUL: read as a plain C string it would end
  // there, and only spaces would be trimmed. Cells holding 00h show as blanks too.
  size_t end = raw.find_last_not_of(" \0", std::string::npos, 2);
  // A row of nothing but blanks finds no position and becomes an empty string.
  raw.resize(end == std::string::npos ? 0 : end + 1);
  std::string out;
  for (unsigned char c : raw) out += cp437_to_utf8(c);
  return out;
}

namespace {

void text_mouse(std::ostream& s, const MouseState& mouse) {
  s << "mouse driver: " << (mouse.present ? "present" : "absent") << "\n";
  if (!mouse.present) return;
  s << "  cursor " << (mouse.visible() ? "shown" : "hidden") << " (counter " << mouse.visibility << ")"
    << ", text masks screen " << hex4(mouse.screen_mask) << "h cursor " << hex4(mouse.cursor_mask) << "h"
    << ", ratios " << mouse.ratio_h << "/" << mouse.ratio_v << "\n";
  s << "  requests:\n";
  for (const MouseCall& c : mouse.calls)
    s << "    [" << c.step << "] AX=" << hex4(c.ax) << " BX=" << hex4(c.bx) << " CX=" << hex4(c.cx)
      << " DX=" << hex4(c.dx) << "  ->  AX=" << hex4(c.out_ax) << " BX=" << hex4(c.out_bx)
      << " CX=" << hex4(c.out_cx) << " DX=" << hex4(c.out_dx) << "\n";
  // Printed only when the log reached its limit, so a list without this line is complete.
  if (mouse.calls_not_logged) s << "    (" << mouse.calls_not_logged << " more requests, not logged)\n";
}

// The DOS memory blocks, the vectors a program changed, the notes.
void text_dos(std::ostream& s, const Machine& m) {
  std::vector<MemoryBlock> blocks = m.dos.memory_blocks();
  if (!blocks.empty()) {
    s << "memory:\n";
    for (const MemoryBlock& b : blocks)
      s << "  " << hex4(b.segment) << "h " << b.paragraphs << " paragraphs, "
        << (b.owner ? "owner " + hex4(b.owner) + "h" : std::string("free"))
        << (b.name.empty() ? "" : " " + b.name) << "\n";
  }
  // The high word of a vector is its segment, the low word its offset. Only the segment is
  // compared, so a vector moved to another offset within the ROM segment is not listed. The number
  // is cut to two digits: 21h gives "0021", then "21".
  for (int v = 0; v < 256; ++v)
    if ((m.vector(uint8_t(v)) >> 16) != kRomSegment)
      s << "vector " << hex4(uint16_t(v)).substr(2) << "h: " << hex4(uint16_t(m.vector(uint8_t(v)) >> 16)) << ":"
        << hex4(uint16_t(m.vector(uint8_t(v)))) << "\n";
  for (const std::string& note : m.notes()) s << "note: " << note << "\n";
  if (m.notes_left_out()) s << "note: " << m.notes_left_out() << " more notes left out\n";
}

// Masks are decimal here, unlike the text form: 77FFh is written as 30719. The object has the same
// members with the driver absent, and gives only whether the cursor is visible, not the counter.
void json_mouse(std::ostream& s, const MouseState& mouse) {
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
  s << "]";
  if (mouse.calls_not_logged) s << ",\"calls_not_logged\":" << mouse.calls_not_logged;
  s << "}";
}

void json_runs(std::ostream& s, const RunReport& report) {
  s << ",\"runs\":[";
  for (size_t i = 0; i < report.runs.size(); ++i) {
    const StepResult& r = report.runs[i];
    s << (i ? "," : "") << "{\"command\":" << json_string(r.command) << ",\"exit_code\":" << r.exit_code
      << ",\"resident_bytes\":" << r.resident_bytes;
    // Tests whether a count exists, not its value: a counted run of 0 instructions still gets the
    // member.
    if (r.instructions) s << ",\"instructions\":" << *r.instructions;
    s << "}";
  }
  s << "]";
}

// The DOS memory blocks and the vectors a program changed.
void json_dos(std::ostream& s, const Machine& m) {
  s << ",\"memory\":[";
  std::vector<MemoryBlock> blocks = m.dos.memory_blocks();
  for (size_t i = 0; i < blocks.size(); ++i)
    s << (i ? "," : "") << "{\"segment\":" << blocks[i].segment << ",\"paragraphs\":" << blocks[i].paragraphs
      << ",\"owner\":" << blocks[i].owner << ",\"name\":" << json_string(blocks[i].name) << "}";
  s << "],\"vectors\":[";
  // Vectors still in ROM are skipped, so the loop index cannot tell whether a comma is due; this
  // flag turns false only after an entry is written.
  bool first = true;
  for (int v = 0; v < 256; ++v) {
    uint32_t value = m.vector(uint8_t(v));
    if ((value >> 16) == kRomSegment) continue;
    s << (first ? "" : ",") << "{\"vector\":" << v << ",\"segment\":" << (value >> 16)
      << ",\"offset\":" << (value & 0xFFFF) << "}";
    first = false;
  }
  s << "]";
}

}  // namespace

std::string format_text(const Machine& m, const RunReport& report) {
  std::ostringstream s;
  s << "screen:\n";
  // Screen rows are numbered from 1, as are the cursor positions printed below.
  for (int row = 1; row <= kRows; ++row) s << "  |" << screen_row_utf8(m, row) << "\n";
  s << "cursor: column " << m.video.cursor_column() << ", row " << m.video.cursor_row() << "\n";
  for (const StepResult& run : report.runs) {
    s << "run: " << run.command << ": exit code " << run.exit_code << ", resident " << run.resident_bytes
      << " bytes";
    if (run.instructions) s << ", " << *run.instructions << " instructions";
    s << "\n";
  }
  // The exit code of the last run, or 0 when nothing ran.
  s << "exit code: " << report.exit_code() << "\n";
  if (report.instructions) s << "instructions: " << *report.instructions << "\n";
  if (report.aborted) s << "aborted: " << *report.aborted << "\n";
  text_mouse(s, m.mouse);
  text_dos(s, m);
  return s.str();
}

std::string format_json(const Machine& m, const RunReport& report) {
  std::ostringstream s;
  s << "{\"exit_code\":" << report.exit_code() << ",\"screen\":[";
  // The row is already UTF-8, hence the true: without it each byte of a multi-byte character would
  // be converted again as code page 437.
  for (int row = 1; row <= kRows; ++row) s << (row > 1 ? "," : "") << json_string(screen_row_utf8(m, row), true);
  s << "],\"cursor\":{\"col\":" << m.video.cursor_column() << ",\"row\":" << m.video.cursor_row() << "}";
  json_mouse(s, m.mouse);
  json_runs(s, report);
  json_dos(s, m);
  if (report.instructions) s << ",\"instructions\":" << *report.instructions;
  if (report.aborted) s << ",\"aborted\":" << json_string(*report.aborted);
  s << ",\"notes\":[";
  for (size_t i = 0; i < m.notes().size(); ++i) s << (i ? "," : "") << json_string(m.notes()[i]);
  s << "]";
  if (m.notes_left_out()) s << ",\"notes_left_out\":" << m.notes_left_out();
  s << "}\n";
  return s.str();
}

}  // namespace emu
