// The DOS file services of the platform layer, the same code the DOS build
// runs, here over the emulated PC's drives on scratch host folders, in both
// name modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emu/pc/machine.h"
#include "platform/dos.h"
#include "platform/dos_files.h"
#include "platform/host/host.h"
#include "scratch_folder.h"
#include "support.h"

namespace {

using test_support::bytes;
using test_support::ScratchFolder;
using test_support::str;

// Runs the platform's file calls against an emulated machine whose drive C is a scratch host
// folder, once with long names offered and once without. The fixture attaches the machine before
// each test and detaches it afterwards, so the calls reach that machine's drives. Tests check the
// returned DOS status, where 0 is success, and then often look past the call at the open searches,
// the fault settings or the bytes left in the host folder.
class PlatformFiles : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // Drives count from 0 for A, so 2 is C and 3, mounted in a later test, is D.
    m.dos.drives.mount(2, c.path());
    m.dos.drives.long_names = GetParam();
    m.dos.environment = {"PATH=C:\\", "BROKEN", "Tmp=C:\\TEMP", "TEMP=C:\\OTHER"};
    platform::host::attach(&m);
    platform::host::set_command_tail(m, "");
    // Dropped here and again in TearDown, so that what was learned in one name mode cannot carry
    // over to a test in the other.
    platform::forget_long_names();
  }
  void TearDown() override {
    platform::forget_long_names();
    // The fixture destroys the machine after this, so the platform must let go of its pointer
    // first.
    platform::host::attach(nullptr);
  }
  std::vector<std::string> listing(const std::string& pattern, uint8_t mask) {
    std::vector<std::string> names;
    platform::Search s;
    platform::FoundEntry e;
    // Any status other than 0 ends the loop, so a failed search gives the same empty list as one
    // without matches. Nothing is closed here: reaching the end must release the handle by itself.
    for (uint16_t status = platform::find_first(bytes(pattern), mask, &s, &e); status == 0;
         status = platform::find_next(&s, &e))
      names.push_back(str(e.NAME));
    return names;
  }
  int open_searches() const {
    int n = 0;
    // A slot holds a value while its search is open, and each such slot adds 1.
    for (const auto& s : m.dos.long_searches) n += s.has_value();
    return n;
  }
  // Declared before the machine, so the folder outlives the machine whose drive is mounted on it.
  ScratchFolder c;
  emu::Machine m;
};

TEST_P(PlatformFiles, TheModeIsAskedOfDos) { EXPECT_EQ(platform::long_names_offered(), GetParam()); }

TEST_P(PlatformFiles, SearchesFindWhatTheMaskLetsThroughAndReleaseTheirHandle) {
  c.dir("Sub");
  c.file("b.txt", "12345");
  c.file("hidden.sys");
  // 0x06 is hidden plus system. The mask 0x37 lets both through, while 0x10 adds only directories
  // to the ordinary files.
  m.dos.drives.set_attributes(emu::DirEntry{"hidden.sys", "HIDDEN.SYS", c.at("hidden.sys")}, 0x06);
  std::string sub = GetParam() ? "Sub" : "SUB", b = GetParam() ? "b.txt" : "B.TXT";
  EXPECT_EQ(listing("C:\\*.*", 0x37), (std::vector<std::string>{sub, b, GetParam() ? "hidden.sys" : "HIDDEN.SYS"}));
  EXPECT_EQ(listing("*.*", 0x10), (std::vector<std::string>{sub, b}));
  EXPECT_EQ(listing("SUB\\*.*", 0x10), (std::vector<std::string>{".", ".."}));
  EXPECT_EQ(open_searches(), 0) << "a search run to its end holds nothing";
  platform::Search s;
  platform::FoundEntry e;
  ASSERT_EQ(platform::find_first(bytes("B.TXT"), 0x00, &s, &e), 0);
  EXPECT_EQ(e.SIZE, 5);
  EXPECT_EQ(e.ATTR, 0x20);
  platform::find_close(&s);
  platform::find_close(&s);
  EXPECT_EQ(open_searches(), 0) << "one stopped early is released";
  // 2 is file not found and 3 is path not found: the folder exists in the first case and not in
  // the second.
  EXPECT_EQ(platform::find_first(bytes("NONE.*"), 0x37, &s, &e), 2);
  EXPECT_EQ(platform::find_first(bytes("NODIR\\*.*"), 0x37, &s, &e), 3);
  // The explicit length 7 keeps the NUL and the X in the string. DOS ends a path at the NUL, so
  // without the refusal this would find B.TXT.
  EXPECT_EQ(platform::find_first(bytes(std::string("B.TXT\0X", 7)), 0x37, &s, &e), platform::kStatusBadPath);
  EXPECT_EQ(open_searches(), 0);
}

TEST_P(PlatformFiles, DirectoriesAndTheCurrentDriveAndDirectory) {
  c.dir("docs");
  ScratchFolder d;
  m.dos.drives.mount(3, d.path());
  kumel32::ShortString cwd;
  ASSERT_EQ(platform::current_directory(&cwd), 0);
  EXPECT_EQ(str(cwd), "C:\\");
  EXPECT_EQ(platform::make_directory(bytes("C:\\DOCS\\NEW\\")), 0) << "one trailing backslash is dropped";
  // 5 is access denied, the DOS answer when the directory already exists.
  EXPECT_EQ(platform::make_directory(bytes("C:\\DOCS\\NEW")), 5);
  EXPECT_EQ(platform::change_directory(bytes("c:\\docs\\new\\")), 0);
  ASSERT_EQ(platform::current_directory(&cwd), 0);
  EXPECT_EQ(str(cwd), "C:\\DOCS\\NEW");
  EXPECT_EQ(platform::change_directory(bytes("Q:")), 15) << "a drive that does not exist";
  EXPECT_EQ(platform::change_directory(bytes("D:")), 0);
  ASSERT_EQ(platform::current_directory(&cwd), 0);
  EXPECT_EQ(str(cwd), "D:\\");
  m.dos.drives.faults.refuse_current.insert(2);
  EXPECT_EQ(platform::change_directory(bytes("C:\\")), 15) << "a drive that refuses to become current";
  uint16_t attributes = 0;
  EXPECT_EQ(platform::get_attributes(bytes("C:\\DOCS"), &attributes), 0);
  EXPECT_EQ(attributes, 0x10);
  EXPECT_EQ(platform::get_attributes(bytes("C:\\NONE"), &attributes), 2);
}

TEST_P(PlatformFiles, EnvironmentLookupIgnoresCaseAndEntriesWithoutEquals) {
  EXPECT_EQ(str(platform::get_env(bytes("TMP"))), "C:\\TEMP");
  EXPECT_EQ(str(platform::get_env(bytes("temp"))), "C:\\OTHER");
  // TEM is only the beginning of TEMP, so the whole name up to the equals sign has to match.
  EXPECT_EQ(str(platform::get_env(bytes("TEM"))), "");
  EXPECT_EQ(str(platform::get_env(bytes("BROKEN"))), "");
  EXPECT_EQ(str(platform::get_env(bytes("NONE"))), "");
}

TEST_P(PlatformFiles, CreateNewFailsWhenTheNameIsTaken) {
  uint16_t handle = 0;
  ASSERT_EQ(platform::create_new_file(bytes("C:\\T.TMP"), &handle), 0);
  EXPECT_EQ(platform::close_handle(handle), 0);
  // 80 is the DOS status for a file that already exists.
  EXPECT_EQ(platform::create_new_file(bytes("C:\\T.TMP"), &handle), 80);
  EXPECT_EQ(platform::close_handle(handle), 6) << "closed already";
}

TEST_P(PlatformFiles, RecordFilesOf256Bytes) {
  platform::RecordFile f;
  uint8_t record[256], back[256];
  ASSERT_EQ(platform::record_create(bytes("LIST.DAT"), &f), 0);
  for (int i = 0; i < 3; ++i) {
    // The bytes wrap at 256, so record 1 starts with 1 and ends with 1 + 255 = 0, which the read
    // below checks at both ends.
    for (int j = 0; j < 256; ++j) record[j] = uint8_t(i + j);
    ASSERT_EQ(platform::record_write(&f, record), 0);
  }
  int32_t count = 0;
  bool end = false;
  EXPECT_EQ(platform::record_count(&f, &count), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(platform::record_seek(&f, 1), 0);
  EXPECT_EQ(platform::record_end(&f, &end), 0);
  EXPECT_FALSE(end);
  ASSERT_EQ(platform::record_read(&f, back), 0);
  EXPECT_EQ(back[0], 1);
  EXPECT_EQ(back[255], 0);
  // Seeking to the record count is allowed and stands at the end, where a read comes back short; a
  // negative record gives 25, a seek error.
  EXPECT_EQ(platform::record_seek(&f, 3), 0);
  EXPECT_EQ(platform::record_end(&f, &end), 0);
  EXPECT_TRUE(end);
  EXPECT_EQ(platform::record_read(&f, back), platform::kStatusShortRead);
  EXPECT_EQ(platform::record_seek(&f, -1), 25);
  EXPECT_EQ(platform::record_close(&f), 0);
  EXPECT_EQ(platform::record_read(&f, back), 6) << "a closed file";
  EXPECT_EQ(c.read("LIST.DAT").size(), 768u);
  ASSERT_EQ(platform::record_create(bytes("LIST.DAT"), &f), 0);
  EXPECT_EQ(platform::record_count(&f, &count), 0);
  EXPECT_EQ(count, 0) << "created again: truncated";
  // Counted from the writes made so far, the next one succeeds and the second fails, which leaves
  // one record of 256 bytes.
  m.dos.drives.faults.fail_write_from = m.dos.drives.writes + 2;
  EXPECT_EQ(platform::record_write(&f, record), 0);
  EXPECT_EQ(platform::record_write(&f, record), platform::kStatusDiskFull);
  EXPECT_EQ(platform::record_close(&f), 0);
  EXPECT_EQ(c.read("LIST.DAT").size(), 256u) << "the records written before stay whole";
  EXPECT_EQ(platform::record_open(bytes("NONE.DAT"), &f), 2);
  EXPECT_EQ(platform::record_create(bytes("NODIR\\LIST.DAT"), &f), 3);
}

INSTANTIATE_TEST_SUITE_P(BothNameModes, PlatformFiles, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "LongNames" : "ShortNames"; });

}  // namespace
