// The DOS file services the library's file routines use, written once over
// the seam: directory searches, attributes, the current drive and
// directory, making directories, the environment, creating a file that
// must be new, and a file of 256-byte records.
//
// Every operation returns a status: 0 for success, otherwise a DOS error
// code (2 file not found, 3 path not found, 5 access denied, 15 invalid
// drive, 18 no more files, ...) as DOS gave it, or one of these of ours:
//   kStatusBadPath     the path holds a zero byte, or does not fit the
//                      transfer buffer: refused before DOS sees it, so no
//                      other file is reached and nothing is written past
//                      the buffer;
//   kStatusShortRead   a record read that got less than 256 bytes;
//   kStatusDiskFull    a record write that DOS took less than 256 bytes of.
//
// Long-name mode: when DOS offers the long-name functions
// (platform::long_names_offered, dos.h: asked once and kept). In that mode the searches, attributes, current directory, change
// and make directory and the creation of files use the 71xxh functions,
// and search records carry the long names.
//
// Searches keep their state in the Search record, so several may be under
// way at once: the DOS search record (the DTA) lives in the transfer buffer
// only during a call. A long-name search holds a handle of DOS's; it is
// released (71A1h) as soon as a search ends, by reaching its end or by
// failing, and by find_close() for a search stopped early. find_close() on
// a search that holds nothing does nothing, so a caller may always call it.
#pragma once

#include <stdint.h>

#include "kumel32/shortstring.h"

namespace platform {

constexpr uint16_t kStatusBadPath = 3;          // as DOS reports a path it cannot use
constexpr uint16_t kStatusShortRead = 30;       // DOS's "read fault"
constexpr uint16_t kStatusDiskFull = 39;

// One entry a search found.
struct FoundEntry {
  uint8_t ATTR = 0;
  uint32_t TIME = 0;                            // DOS date (high word) and time (low word)
  int32_t SIZE = 0;                             // 2 GB and more read as negative: the caller's to judge
  kumel32::ShortString NAME;
};

struct Search {
  uint8_t dta[43] = {};                         // DOS's record between calls (8.3 mode)
  uint16_t handle = 0;                          // long-name mode: DOS's handle, 0 when none
};

uint16_t find_first(const kumel32::ShortString& path, uint8_t mask, Search* s, FoundEntry* e);
uint16_t find_next(Search* s, FoundEntry* e);
void find_close(Search* s);

// The attribute word of `path` (4300h or 7143h).
uint16_t get_attributes(const kumel32::ShortString& path, uint16_t* attributes);
// "C:\WORK" or "C:\": the current drive and its directory, upper case
// (the directory as DOS keeps it).
uint16_t current_directory(kumel32::ShortString* out);
// A leading letter and colon first make that drive current (15 when it
// does not become current); a path of just those does no more. Then the
// directory changes, one trailing backslash dropped (but from "\" and
// "X:\").
uint16_t change_directory(const kumel32::ShortString& path);
// One directory; one trailing backslash dropped as above.
uint16_t make_directory(const kumel32::ShortString& path);

// The value of environment variable `name` (compared without regard to
// case), the text after the first "=", at most 255 characters; empty when
// there is none.
kumel32::ShortString get_env(const kumel32::ShortString& name);

// Creates `path`, failing (80, file exists) when it is already there: the
// race-free create of INT 21h 5Bh (716Ch in long-name mode). The file is
// open for reading and writing; *handle is DOS's.
uint16_t create_new_file(const kumel32::ShortString& path, uint16_t* handle);
uint16_t close_handle(uint16_t handle);

// A file of 256-byte records. Record indices count from 0; the position is
// the record the next read or write takes.
constexpr unsigned kRecordSize = 256;
struct RecordFile {
  uint16_t handle = 0;
  bool open = false;
  int32_t position = 0;
};
uint16_t record_create(const kumel32::ShortString& path, RecordFile* f);   // create or truncate
uint16_t record_open(const kumel32::ShortString& path, RecordFile* f);     // existing, read and write
uint16_t record_read(RecordFile* f, uint8_t* record);                      // 256 bytes
uint16_t record_write(RecordFile* f, const uint8_t* record);
uint16_t record_seek(RecordFile* f, int32_t index);                        // 0 to 8,388,607
uint16_t record_count(RecordFile* f, int32_t* count);
uint16_t record_end(RecordFile* f, bool* at_end);                          // position >= count
uint16_t record_close(RecordFile* f);

}  // namespace platform
