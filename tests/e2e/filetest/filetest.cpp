// FILETEST.EXE: the library's file routines on a real DOS, built like
// ZEFO.EXE from the same stub and archive. The first argument names the
// routine, the rest are its arguments ("-" stands for the empty string);
// the result goes to DOS standard output as one line, so "> FILE" captures
// it in DOSBox:
//
//   FILETEST EXIST NOME          the size, or -1
//   FILETEST ISDIR S             TRUE or FALSE
//   FILETEST DIREMPTY S          TRUE or FALSE
//   FILETEST DEEPDIR S           the directory ("" shows as an empty line)
//   FILETEST NEWDIR DIR          the code, a blank, the current directory after
//   FILETEST TMPFILE ILFILE      the path proposed
//   FILETEST TMPCREATE ILFILE    the path made
//   FILETEST SUBDIR PATH LIST    the code, then one line for each record of
//                                LIST: its path, or "BAD" for a record
//                                that is not FFh, the path and zeros
//   FILETEST SUBDIRSTATS PATH LIST
//                                the code, the records, and the bytes of
//                                stack the walk used (the stack is painted
//                                before and read after: the walk's whole
//                                memory, as it has no other)
//   anything else                "FILETEST ?" and exit code 2
// The exit code is 0 after a routine ran.
#include "kumel32/files.h"
#include "kumel32/shortstring.h"
#include "kumel32/strings.h"
#include "kumel32/subdir.h"
#include "kumel32/tempname.h"
#include "kumel32/transforms.h"
#include "platform/dos.h"
#include "platform/dos/image.h"
#include "platform/dos_files.h"
#include "platform/interrupt.h"
#include "platform/startup.h"

using kumel32::ShortString;

namespace {

// Text to DOS standard output (handle 1), through the transfer buffer.
void out(const ShortString& text) {
  platform::conv_write(uint32_t(platform::transfer_segment()) * 16, text.data(), text.length());
  platform::Regs r = platform::regs_ax(0x4000);
  r.ebx = 1;
  r.ecx = text.length();
  r.edx = 0;
  r.ds = platform::transfer_segment();
  platform::intr(0x21, r);
}

void line(const ShortString& text) { out(text + "\r\n"); }

ShortString arg(int n) {
  ShortString a = platform::param_str(n);
  return a == "-" ? ShortString() : a;
}

ShortString truth(bool b) { return b ? "TRUE" : "FALSE"; }

void list_records(const ShortString& path) {
  platform::RecordFile f;
  uint8_t record[platform::kRecordSize];
  if (platform::record_open(path, &f) != 0) return;
  while (platform::record_read(&f, record) == 0) {
    unsigned n = 1;
    while (n < platform::kRecordSize && record[n] != 0) ++n;
    bool whole = record[0] == 0xFF;
    for (unsigned i = n; i < platform::kRecordSize; ++i) whole = whole && record[i] == 0;
    line(whole ? ShortString(record + 1, n - 1) : ShortString("BAD"));
  }
  platform::record_close(&f);
}

constexpr uint8_t kPaint = 0xA5;

// The stack lies behind the image and its bss; it grows down from its top.
uint8_t* stack_bottom() {
  const platform::dos::ImageHeader& h = platform::dos::image_header;
  return reinterpret_cast<uint8_t*>(uintptr_t(h.image_size + h.bss_size));
}

void subdir_stats(const ShortString& path, const ShortString& list) {
  uint8_t* esp;
  asm volatile("movl %%esp, %0" : "=r"(esp));
  uint8_t* bottom = stack_bottom();
  for (uint8_t* p = bottom; p < esp - 64; ++p) *p = kPaint;
  kumel32::BYTE code = kumel32::SUBDIR(path, list);
  uint8_t* reached = bottom;
  while (reached < esp && *reached == kPaint) ++reached;
  platform::RecordFile f;
  int32_t count = -1;
  if (platform::record_open(list, &f) == 0) platform::record_count(&f, &count);
  platform::record_close(&f);
  line(kumel32::INTTOSTR(code) + " " + kumel32::INTTOSTR(count) + " " + kumel32::INTTOSTR(int32_t(esp - reached)));
}

}  // namespace

int program_main() {
  ShortString what = kumel32::UPSTR(platform::param_str(1));
  ShortString a = arg(2);
  if (what == "EXIST") {
    line(kumel32::INTTOSTR(kumel32::EXIST(a)));
  } else if (what == "ISDIR") {
    line(truth(kumel32::ISDIR(a)));
  } else if (what == "DIREMPTY") {
    line(truth(kumel32::DIREMPTY(a)));
  } else if (what == "DEEPDIR") {
    line(kumel32::DEEPDIR(a));
  } else if (what == "NEWDIR") {
    ShortString here;
    kumel32::INTEGER code = kumel32::NEWDIR(a);
    platform::current_directory(&here);
    line(kumel32::INTTOSTR(code) + " " + here);
  } else if (what == "TMPFILE") {
    line(kumel32::TMPFILE(a));
  } else if (what == "TMPCREATE") {
    line(kumel32::TMPCREATE(a));
  } else if (what == "SUBDIR") {
    line(kumel32::INTTOSTR(kumel32::SUBDIR(a, arg(3))));
    list_records(arg(3));
  } else if (what == "SUBDIRSTATS") {
    subdir_stats(a, arg(3));
  } else {
    line("FILETEST ?");
    return 2;
  }
  return 0;
}
