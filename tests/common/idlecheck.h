// The report of the guest helper IDLECHK.COM (tests/dosbox/idlecheck.asm),
// read the same way from pcemu's screen and from DOSBox's standard output:
// lines "idlecheck: key=value ...". A check prints two lines, the first
// opening with vec28=; each check becomes one record. Words without "="
// ("hooked", "mouse unplugged") are not part of a record.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/common/process.h"

namespace dos_test {

using IdleCheck = std::map<std::string, std::string>;

std::vector<IdleCheck> idle_checks(const std::vector<std::string>& lines);

// The fields of a check that do not depend on the machine (free memory does:
// every DOS has its own amount).
IdleCheck portable(IdleCheck check);

// "key=value key=value ..." in key order, for failure messages.
std::string describe(const IdleCheck& check);

}  // namespace dos_test
