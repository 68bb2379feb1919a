// Random paths (any bytes, any length up to 255) into every file routine
// and the platform's file services, on an emulated drive: no crash (the
// sanitizer build runs this too), the current drive and directory as they
// were after NEWDIR, and every search released.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "emulated_drives.h"
#include "kumel32/files.h"
#include "kumel32/subdir.h"
#include "kumel32/tempname.h"
#include "platform/dos_files.h"

namespace {

using test_support::bytes;

class RandomPaths : public test_support::OnEmulatedDrives, public ::testing::WithParamInterface<bool> {};

kumel32::ShortString random_path(std::mt19937& rng) {
  static const char kPathy[] = "C:\\..*?ab";
  std::string s(rng() % 256, '\0');
  bool pathy = rng() % 2;                    // half of them look like paths
  for (char& ch : s) ch = pathy ? kPathy[rng() % (sizeof kPathy - 1)] : char(rng() % 256);
  return bytes(s);
}

TEST_P(RandomPaths, EveryRoutineTakesAnyPath) {
  long_names(GetParam());
  environment({"TMP=C:\\TMP"});
  c.dir("T/A");
  c.dir("work");
  ASSERT_FALSE(m.dos.change_directory("C:\\WORK"));
  std::mt19937 rng(GetParam() ? 11 : 7);
  for (int i = 0; i < 400; ++i) {
    kumel32::ShortString p = random_path(rng);
    SCOPED_TRACE(i);
    kumel32::EXIST(p);
    kumel32::ISDIR(p);
    kumel32::DIREMPTY(p);
    kumel32::DEEPDIR(p);
    kumel32::NEWDIR(p);
    EXPECT_EQ(where(), "C:\\WORK");
    kumel32::TMPFILE(p);
    kumel32::TMPCREATE(p);
    kumel32::SUBDIR(p, bytes("C:\\LIST.DAT"));
    kumel32::SUBDIR(bytes("C:\\T"), p);
    uint16_t attributes;
    platform::get_attributes(p, &attributes);
    platform::make_directory(p);
    platform::change_directory(p);
    ASSERT_FALSE(m.dos.change_directory("C:\\WORK"));
    m.dos.drives.set_current(2);
  }
  for (const auto& s : m.dos.long_searches) EXPECT_FALSE(s.has_value());
  EXPECT_EQ(m.dos.handles.open_files(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothNameModes, RandomPaths, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "LongNames" : "ShortNames"; });

}  // namespace
