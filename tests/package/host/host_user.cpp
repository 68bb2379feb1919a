// Routines of several families through the installed host library; exit
// code 0 when each gives its documented answer, 1 with the row that did not.
#include <cstdio>
#include <cstring>

#include "kumel32/filenames.h"
#include "kumel32/paths.h"
#include "kumel32/strings.h"
#include "kumel32/transforms.h"
#include "kumel32/wildcard.h"

using namespace kumel32;

namespace {

bool same(const ShortString& s, const char* want) {
  return s.length() == std::strlen(want) && std::memcmp(s.data(), want, s.length()) == 0;
}

}  // namespace

int main() {
  const struct {
    const char* name;
    bool ok;
  } rows[] = {
      {"UPSTR", same(UPSTR("c:\\dos\\zefo.exe"), "C:\\DOS\\ZEFO.EXE")},
      {"INTTOSTR", same(INTTOSTR(-2147483647 - 1), "-2147483648")},
      {"POSJOLLY", POSJOLLY("E?E", "ZEFO.EXE", 1) == 6},
      {"VALIDNAME device", VALIDNAME("C:\\DIR\\CON.TXT") == 8},
      {"VALIDNAME short-name mode", VALIDNAME("FILE.TEXT") == 1},  // no long names behind this seam
      {"NAMEOF", same(NAMEOF("C:\\DOS\\ZEFO.EXE"), "ZEFO.EXE")},
  };
  int status = 0;
  for (const auto& row : rows)
    if (!row.ok) {
      std::printf("wrong: %s\n", row.name);
      status = 1;
    }
  return status;
}
