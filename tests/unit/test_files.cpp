// EXIST, ISDIR, DIREMPTY, DEEPDIR and NEWDIR on emulated drives over scratch
// folders, through the host seam: the same code as on DOS.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "emulated_drives.h"
#include "kumel32/files.h"

namespace {

using test_support::bytes;
using test_support::str;

// The tests build files and folders on the host side through c, call the library with DOS paths,
// and check its answer or what appeared in the host folder. Attributes have no host counterpart
// here, so hide() sets them through DOS.
class Files : public test_support::OnEmulatedDrives {
 protected:
  void hide(const std::string& relative, uint8_t bits) {
    emu::Regs r{};
    std::string dos = "C:\\" + relative;
    // The path goes to 2000h:0 with its zero byte. DX is 0 from the cleared registers, and DS:DX
    // is where function 43h looks for the name.
    m.memory.write(emu::linear(0x2000, 0), dos.c_str(), dos.size() + 1);
    r.eax = 0x4301;
    r.ecx = bits;
    r.ds = 0x2000;
    m.interrupt(0x21, r);
    // A failed ASSERT leaves only this helper; the calling test goes on with the attributes
    // unchanged.
    ASSERT_FALSE(r.carry());
  }
};

TEST_F(Files, ExistGivesTheSizeOrMinusOne) {
  c.file("data.txt", "12345");
  c.file("empty.txt");
  c.file("secret.sys", "x");
  // Bits 02h and 04h are hidden and system; EXIST must still give the size, 1.
  hide("SECRET.SYS", 0x06);
  c.dir("docs");
  m.dos.drives.set_label(2, "VOLUME");
  struct Row {
    const char* name;
    int size;
  };
  for (const Row& row : {Row{"C:\\DATA.TXT", 5}, Row{"data.txt", 5}, Row{"EMPTY.TXT", 0}, Row{"SECRET.SYS", 1},
                         Row{"DATA.TXT.", -1}, Row{"DATA.", -1}, Row{"*.TXT", -1}, Row{"DAT?.TXT", -1},
                         Row{"DOCS", -1}, Row{"VOLUME", -1}, Row{"NONE.TXT", -1}, Row{"Q:\\DATA.TXT", -1},
                         Row{"", -1}}) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(kumel32::EXIST(bytes(row.name)), row.size);
  }
  EXPECT_TRUE(m.dos.long_searches.empty());
}

TEST_F(Files, IsdirAndDirempty) {
  c.dir("dos");
  c.dir("new");
  c.file("dos/x.txt");
  struct Row {
    const char* path;
    bool dir;
  };
  for (const Row& row : {Row{"C:\\DOS", true}, Row{"C:\\DOS\\", true}, Row{"dos", true}, Row{"C:\\DOS\\X.TXT", false},
                         Row{"C:\\NONE", false}, Row{"C:\\", true}}) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(kumel32::ISDIR(bytes(row.path)), row.dir);
  }
  EXPECT_TRUE(kumel32::DIREMPTY(bytes("C:\\NEW")));
  EXPECT_FALSE(kumel32::DIREMPTY(bytes("C:\\DOS")));
  EXPECT_FALSE(kumel32::DIREMPTY(bytes(""))) << "the root holds DOS and NEW";
  // A directory that does not exist also counts as empty, so a true answer alone does not show
  // that it is there.
  EXPECT_TRUE(kumel32::DIREMPTY(bytes("C:\\NONE")));
  c.file("new/h.sys");
  hide("NEW\\H.SYS", 0x02);
  EXPECT_FALSE(kumel32::DIREMPTY(bytes("C:\\NEW\\"))) << "a hidden file counts";
}

TEST_F(Files, DeepdirFollowsFirstSubdirectories) {
  c.dir("0");                                // the root's first entry, passed over
  c.dir("A/B");
  c.file("A/B/FILE.TXT");
  c.dir("Z");
  EXPECT_EQ(str(kumel32::DEEPDIR(bytes("c:\\"))), "C:\\A\\B") << "A is the root's second entry";
  EXPECT_EQ(str(kumel32::DEEPDIR(bytes("c:\\a\\b"))), "C:\\A\\B");
  EXPECT_EQ(str(kumel32::DEEPDIR(bytes("C:\\NONE"))), "");
  EXPECT_EQ(str(kumel32::DEEPDIR(bytes(""))), "\\A\\B");
  ASSERT_FALSE(m.dos.change_directory("C:\\A"));
  // There is no backslash after the colon because the answer continues from the current directory
  // C:\A: here C:B means C:\A\B.
  EXPECT_EQ(str(kumel32::DEEPDIR(bytes("C:"))), "C:B") << "a bare drive: its current directory, relative";
}

TEST_F(Files, DeepdirLooksAtTheSecondToFourthEntriesOnly) {
  c.dir("T/D");                              // ., .., then D: the first subdirectory after them
  // Sorted by name alone, these files would push D past the fourth entry and out of DEEPDIR's
  // reach. In U, Y would likewise be fifth, after ., .., 1 and 2.
  for (const char* f : {"T/a", "T/b", "T/c"}) c.file(f);
  c.dir("U/Y");
  for (const char* f : {"U/1", "U/2"}) c.file(f);
  EXPECT_EQ(str(kumel32::DEEPDIR(bytes("C:\\T"))), "C:\\T\\D");
  EXPECT_EQ(str(kumel32::DEEPDIR(bytes("C:\\U"))), "C:\\U\\Y") << "directories come first in the listing";
}

TEST_F(Files, NewdirMakesChainsAndPutsTheCurrentDirectoryBack) {
  test_support::ScratchFolder d;
  m.dos.drives.mount(3, d.path());
  c.dir("work");
  ASSERT_FALSE(m.dos.change_directory("C:\\WORK"));
  struct Row {
    const char* dir;
    int result;
    const char* made;                        // a host folder that must exist after
  };
  // The order matters: the second row asks for the chain the first has made and gets -4. A
  // positive result is the position of the character that is refused, counted from 1: in C:\A B
  // the space is the fifth.
  for (const Row& row : {Row{"C:\\ONE\\TWO\\THREE", 0, "ONE/TWO/THREE"}, Row{"C:\\ONE\\TWO\\THREE", -4, nullptr},
                         Row{"REL\\SUB", 0, "work/REL/SUB"}, Row{"C:", -4, nullptr}, Row{"Q:\\X", -1, nullptr},
                         // -2 is for a DOS that refuses ".." at a root; like
                         // DOSBox, the emulated PC stays at the root instead.
                         Row{"C:\\..\\X", 0, "X"}, Row{"C:\\", 3, nullptr}, Row{"C:\\NEW\\", 7, nullptr},
                         Row{"C:\\A B", 5, nullptr}, Row{"D:\\OTHER", 0, nullptr}}) {
    SCOPED_TRACE(row.dir);
    EXPECT_EQ(kumel32::NEWDIR(bytes(row.dir)), row.result);
    EXPECT_EQ(where(), "C:\\WORK") << "the current drive and directory as they were";
    if (row.made) {
      EXPECT_TRUE(c.exists(row.made));
    }
  }
  EXPECT_EQ(m.dos.drives.current_directory(3), "\\OTHER") << "another drive keeps where the walk went";
  c.file("FILE");
  EXPECT_EQ(kumel32::NEWDIR(bytes("C:\\FILE\\X")), -3) << "a file in the way";
  EXPECT_EQ(where(), "C:\\WORK");
  // Drive D: is mounted, yet the answer is the same -1 as for the absent Q: above.
  m.dos.drives.faults.refuse_current.insert(3);
  EXPECT_EQ(kumel32::NEWDIR(bytes("D:\\MORE")), -1) << "a drive that refuses to become current";
}

}  // namespace

namespace {

// The library on a drive with ways out: ".." past the root, a host path, a
// link to a folder outside. Nothing outside is seen, listed or made.
TEST_F(Files, TheRoutinesStayInsideTheDrive) {
  test_support::ScratchFolder outside;
  outside.dir("SECRET");
  // A real file behind the link, so that the -1 answers below cannot come from a name that does
  // not exist.
  outside.file("SECRET/KEY.TXT", "k");
  ASSERT_EQ(::symlink(outside.path().c_str(), c.at("OUT").c_str()), 0);
  c.dir("IN");
  EXPECT_EQ(kumel32::EXIST(bytes("C:\\OUT\\SECRET\\KEY.TXT")), -1);
  EXPECT_EQ(kumel32::EXIST(bytes((outside.path() + "/SECRET/KEY.TXT").c_str())), -1);
  EXPECT_FALSE(kumel32::ISDIR(bytes("C:\\OUT")));
  EXPECT_EQ(kumel32::NEWDIR(bytes("C:\\..\\..\\..\\ESCAPED")), 0);
  EXPECT_TRUE(c.exists("ESCAPED")) << "made at the drive's root";
  EXPECT_EQ(kumel32::NEWDIR(bytes("C:\\OUT\\MADE")), -3) << "not made through the link";
  // DEEPDIR passes over the root's first entry. That is ESCAPED, made by the NEWDIR call above, so
  // IN comes second and is found; without that call IN itself would be passed over.
  EXPECT_EQ(str(kumel32::DEEPDIR(bytes("C:\\"))), "C:\\IN");
  // The one entry is SECRET. MADE would be a second one if NEWDIR had gone through the link.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside.path()), {}), 1) << "nothing made outside";
}

}  // namespace
