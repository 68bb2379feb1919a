// NOMEDOS: tells a DOS user whether the names they mean to give files and
// folders will work on DOS, before a copy or an archive fails on them, and
// how DOS reads each one.
//
//   NOMEDOS nome [nome ...]
//
// For each name (upper-cased, as DOS stores it) its lines:
//
//   C:\LETTERE\ZIA.TXT
//     valido, livelli 1
//     unita' C, cartella C:\LETTERE\, file ZIA.TXT
//     su disco: file di 1234 byte
//   CON.TXT
//     non valido dalla posizione 1: nome di periferica
//
// "su disco" says what the name stands for now: a file and its size, a
// folder, or nothing yet ("assente"); a name with wildcards matches no one
// file and gets "assente" too.
// "livelli" counts the folders below the root that the name goes through.
// The reason for a name that is not valid is the first broken rule of
// VALIDNAME: a device name, a reserved character, or the rule at that
// position (two backslashes, a dot at the end, a long extension ...).
//
// Exit code 0 when every name is valid, 1 when one is not, 2 with the usage
// text for no name or /?.
//
// An example of a program built on the installed KUMEL32 package: the
// string, transform, search, file-name, path and file families, written to
// the screen through the platform console.
#include "kumel32/filenames.h"
#include "kumel32/files.h"
#include "kumel32/paths.h"
#include "kumel32/search.h"
#include "kumel32/shortstring.h"
#include "kumel32/strings.h"
#include "kumel32/transforms.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/startup.h"

using namespace kumel32;

namespace {

void write_line(const ShortString& text) {
  platform::write_text(text);
  platform::write_line_break();
}

int usage() {
  if (platform::cursor_column() != 1) platform::write_line_break();
  write_line("NOMEDOS: controlla se i nomi di file e cartelle valgono per il DOS.");
  write_line("Uso: NOMEDOS nome [nome ...]");
  write_line("Codici di uscita: 0 tutti validi, 1 almeno uno non valido, 2 questo testo.");
  return 2;
}

// Why VALIDNAME refused NAME, which it did at `position`.
ShortString reason(const ShortString& name, BYTE position) {
  if (NAMERESERVED(name)) return "nome di periferica";
  BYTE reserved = CHARRESERVED(name, true);
  if (reserved == position) return "carattere riservato";
  return "regola dei nomi DOS";
}

// The folders below the root a name goes through: the backslashes of its
// folder part, less the one right after the drive.
BYTE levels(const ShortString& folder) {
  BYTE count = CONTA("\\", folder, 1, true);
  ShortString rooted = CHARDRIVER(folder) ? COPYRL(folder, 3, 1) : COPYRL(folder, 1, 1);
  return count > 0 && rooted == ShortString("\\") ? static_cast<BYTE>(count - 1) : count;
}

// What the name stands for on disk now.
ShortString on_disk(const ShortString& name) {
  if (ISDIR(name)) return "  su disco: cartella";
  LONGINT size = EXIST(name);
  if (size < 0) return "  su disco: assente";
  return ShortString("  su disco: file di ") + INTTOSTR(size) + " byte";
}

// The lines for one name; true when it is valid.
bool check(const ShortString& name) {
  write_line(name);
  BYTE position = VALIDNAME(name);
  if (position != 0) {
    write_line(ShortString("  non valido dalla posizione ") + INTTOSTR(position) + ": " + reason(name, position));
    return false;
  }
  ShortString folder = PATHOF(name);
  write_line(ShortString("  valido, livelli ") + INTTOSTR(levels(folder)));
  ShortString parts = " ";
  CHAR drive = CHARDRIVER(name);
  if (drive) parts = parts + " unita' " + ShortString(&drive, 1) + ",";
  if (!folder.empty()) parts = parts + " cartella " + folder + ",";
  write_line(parts + " file " + NAMEOF(name));
  write_line(on_disk(name));
  return true;
}

}  // namespace

int program_main() {
  int count = platform::param_count();
  if (count == 0 || UPSTR(platform::param_str(1)) == ShortString("/?")) return usage();
  if (platform::cursor_column() != 1) platform::write_line_break();
  bool all_valid = true;
  for (int i = 1; i <= count; ++i)
    if (!check(UPSTR(platform::param_str(i)))) all_valid = false;
  return all_valid ? 0 : 1;
}
