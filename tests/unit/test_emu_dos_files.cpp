// The DOS file services of the emulated PC at register level, on drives
// over scratch host folders: files, directories, searches, attributes, the
// long-name functions, the promise that a guest never leaves its drive,
// and the faults tests can ask for.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "emu/pc/dos/mounts.h"
#include "emu/pc/machine.h"
#include "scratch_folder.h"
#include "support.h"

namespace {

using test_support::ScratchFolder;

// Paths and results have a segment each, so the path written before every dos() call cannot
// overwrite a buffer or the search record a test is about to read.
constexpr uint16_t kPathSegment = 0x2000, kBufferSegment = 0x3000;

// A machine with the scratch folder as C:, the DTA at 3000:0000.
struct Pc {
  // The folder is declared before the machine, so it is destroyed after it: the drive's host
  // folder outlives everything that has it mounted.
  ScratchFolder c;
  emu::Machine m;
  Pc() {
    // Drives count from A: as 0, so 2 is C: and, further down, 3 is D: and 25 is Z:.
    m.dos.drives.mount(2, c.path());
    m.dos.dta = emu::DiskTransferArea{kBufferSegment, 0};
  }
  // INT 21h with AX, the path at DS:DX (and DS:SI), CX, BX.
  emu::Regs dos(uint16_t ax, const std::string& path = "", uint16_t cx = 0, uint16_t bx = 0) {
    // The extra byte is the terminating zero DOS looks for. DX and SI both stay 0, so one copy
    // serves the functions that take the path at DS:DX and those that take it at DS:SI.
    m.memory.write(emu::linear(kPathSegment, 0), path.c_str(), path.size() + 1);
    emu::Regs r = test_support::regs(ax, bx, cx, 0, kPathSegment, kBufferSegment);
    m.interrupt(0x21, r);
    return r;
  }
  // DS is the buffer segment here, so DX is the offset of the data for 3Fh and 40h. For 42h, CX:DX
  // is instead the signed 32-bit distance to move.
  emu::Regs handle_call(uint16_t ax, uint16_t handle, uint16_t cx = 0, uint16_t dx = 0) {
    emu::Regs r = test_support::regs(ax, handle, cx, dx, kBufferSegment);
    m.interrupt(0x21, r);
    return r;
  }
  std::string dta_name() const {
    std::string s;
    // In the record 4Eh and 4Fh leave in the DTA, the name starts at 1Eh and ends with a zero
    // byte.
    for (uint32_t a = emu::linear(kBufferSegment, 0x1E); m.memory.read8(a); ++a) s.push_back(char(m.memory.read8(a)));
    return s;
  }
  // Every name 4Eh/4Fh give for the pattern and mask, in order.
  std::vector<std::string> listing(const std::string& pattern, uint16_t mask = 0x37) {
    // The default mask 37h is read-only, hidden, system, directory and archive
    // (01h+02h+04h+10h+20h), so everything but the volume label is listed. 4Fh goes on from the
    // record in the DTA, so no other search may run inside this loop.
    std::vector<std::string> names;
    for (emu::Regs r = dos(0x4E00, pattern, mask); !r.carry(); r = dos(0x4F00)) names.push_back(dta_name());
    return names;
  }
};

// One request on a fresh machine. A null given leaves the drive empty.
struct Row {
  const char* name;
  void (*given)(Pc&);
  uint16_t ax;
  const char* path;
  uint16_t cx;
  bool carry;
  uint16_t ax_out;                   // checked when carry (the error), or when non-zero
};

// Each row gets its own Pc, so nothing a row creates, opens or deletes reaches the next one. That
// is why every successful open in the tables can expect the same handle, 5.
void run(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Pc pc;
    if (row.given) row.given(pc);
    emu::Regs r = pc.dos(row.ax, row.path, row.cx);
    EXPECT_EQ(r.carry(), row.carry);
    if (row.carry || row.ax_out) {
      EXPECT_EQ(r.ax(), row.ax_out);
    }
  }
}

// The host names are in mixed case, so a row that asks for README.TXT or DOCS also tests that case
// is ignored. Docs holds a file and a folder, which is what makes removing it fail.
void some_files(Pc& pc) {
  pc.c.file("readme.txt", "hello");
  pc.c.dir("Docs/old");
  pc.c.file("Docs/a.txt", "A");
}

TEST(DosFiles, OpenCreateAndDeleteAnswerAsDos) {
  // Handles 0 to 4 are the standard devices, so the first file gets 5. The string of 200 As is a
  // temporary whose pointer is kept in its row; it lives until run returns, so the table must not
  // be moved into a variable without giving the string a longer life.
  run({
      {"open a file by any case of its name: handle 5", some_files, 0x3D00, "README.TXT", 0, false, 5},
      {"open through a directory, lower case, with slashes", some_files, 0x3D02, "c:/docs/A.txt", 0, false, 5},
      {"open a missing file: 2", some_files, 0x3D00, "NONE.TXT", 0, true, 2},
      {"open in a missing directory: 3", some_files, 0x3D00, "\\NODIR\\X.TXT", 0, true, 3},
      {"open on a drive with no folder: 3", some_files, 0x3D00, "Q:\\X.TXT", 0, true, 3},
      {"open a directory: 5", some_files, 0x3D00, "DOCS", 0, true, 5},
      {"open with an access code DOS does not know: 12", some_files, 0x3D07, "README.TXT", 0, true, 12},
      {"open a read-only file for writing: 5",
       [](Pc& pc) {
         pc.c.file("LOCKED.TXT");
         ::chmod(pc.c.at("LOCKED.TXT").c_str(), 0444);
       },
       0x3D01, "LOCKED.TXT", 0, true, 5},
      {"create over a directory: 5", some_files, 0x3C00, "DOCS", 0, true, 5},
      {"create new where the name is taken: 80", some_files, 0x5B00, "README.TXT", 0, true, 80},
      {"create new where it is free", some_files, 0x5B00, "NEW.TXT", 0, false, 5},
      {"create with a wildcard in the name: 3", some_files, 0x3C00, "A*.TXT", 0, true, 3},
      {"create with a character DOS refuses: 3", some_files, 0x3C00, "A+B.TXT", 0, true, 3},
      {"delete a missing file: 2", some_files, 0x4100, "NONE.TXT", 0, true, 2},
      {"delete a directory: 5", some_files, 0x4100, "DOCS", 0, true, 5},
      {"a path with no zero within 128 bytes: 3", nullptr, 0x3D00, std::string(200, 'A').c_str(), 0, true, 3},
  });
}

// The steps share one handle and its file position, so each expected value depends on the calls
// before it.
TEST(DosFiles, HandlesReadWriteSeekAndCloseAsDos) {
  Pc pc;
  pc.c.file("data.bin", "0123456789");
  emu::Regs r = pc.dos(0x3D02, "DATA.BIN");
  ASSERT_FALSE(r.carry());
  uint16_t h = r.ax();
  r = pc.handle_call(0x3F00, h, 4);
  EXPECT_FALSE(r.carry());
  EXPECT_EQ(r.ax(), 4);
  EXPECT_EQ(pc.m.memory.read8(emu::linear(kBufferSegment, 0)), '0');
  // CX:DX is FFFF:FFFEh, that is -2, and AL 2 counts from the end: 10 - 2 = 8, returned in DX:AX.
  r = pc.handle_call(0x4202, h, 0xFFFF, 0xFFFE);              // 2 before the end
  EXPECT_EQ(r.ax(), 8);
  EXPECT_EQ(r.dx(), 0);
  pc.m.memory.write(emu::linear(kBufferSegment, 0), "XYZ", 3);
  // Three bytes written at position 8 cover 8 to 10, so the file grows to 11 bytes and the
  // position is at its end for the read that follows.
  r = pc.handle_call(0x4000, h, 3);
  EXPECT_EQ(r.ax(), 3);
  r = pc.handle_call(0x3F00, h, 10);
  EXPECT_FALSE(r.carry());
  EXPECT_EQ(r.ax(), 0) << "at the end a read gives 0 bytes, no error";
  r = pc.handle_call(0x4000, h, 0);                             // a write of 0 bytes: the file ends here
  // A write of 0 bytes cuts the file at the current position. At 5 it drops everything from the
  // sixth byte on, the XYZ included, and leaves 01234.
  r = pc.handle_call(0x4200, h, 0, 5);
  r = pc.handle_call(0x4000, h, 0);
  EXPECT_FALSE(pc.handle_call(0x3E00, h).carry());
  EXPECT_EQ(pc.c.read("data.bin"), "01234");

  struct Bad {
    const char* name;
    uint16_t ax, handle;
    uint16_t error;
  };
  for (const Bad& b : {Bad{"read a closed handle", 0x3F00, h, 6}, Bad{"close it again", 0x3E00, h, 6},
                       Bad{"seek a handle never opened", 0x4200, 19, 6}, Bad{"seek with AL 3", 0x4203, 5, 6},
                       Bad{"read from the printer", 0x3F00, 4, 6}}) {
    SCOPED_TRACE(b.name);
    r = pc.handle_call(b.ax, b.handle, 1);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax(), b.error);
  }
  r = pc.dos(0x3D00, "DATA.BIN");
  // 3D00h opened the file for reading, so the handle is valid but the write is denied: error 5,
  // not 6.
  r = pc.handle_call(0x4000, r.ax(), 1);
  EXPECT_TRUE(r.carry()) << "a handle opened for reading is not written";
  EXPECT_EQ(r.ax(), 5);
}

TEST(DosFiles, TwentyHandlesAtMostThenTooManyOpenFiles) {
  Pc pc;
  pc.c.file("F");
  // Five numbers are taken by the devices, so fifteen opens, 5 to 19, fill the table of twenty.
  // The next one fails with 4 until a handle is closed.
  for (int i = 5; i < 20; ++i) ASSERT_EQ(pc.dos(0x3D00, "F").ax(), i);
  emu::Regs r = pc.dos(0x3D00, "F");
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax(), 4);
  pc.handle_call(0x3E00, 7);
  EXPECT_EQ(pc.dos(0x3D00, "F").ax(), 7) << "the lowest free number again";
}

TEST(DosDirectories, CurrentDriveAndDirectoryMakeAndRemove) {
  Pc pc;
  some_files(pc);
  EXPECT_EQ(pc.dos(0x1900).al(), 2);
  EXPECT_FALSE(pc.dos(0x3B00, "docs\\OLD").carry());
  pc.dos(0x4700, "", 0);
  // 47h writes the directory at DS:SI, so the registers are built by hand to point at 3000:0100.
  // DL 0 means the current drive.
  emu::Regs r = test_support::regs(0x4700, 0, 0, 0, kBufferSegment);
  r.esi = 0x100;
  pc.m.interrupt(0x21, r);
  EXPECT_FALSE(r.carry());
  std::string cwd;
  for (uint32_t a = emu::linear(kBufferSegment, 0x100); pc.m.memory.read8(a); ++a) cwd.push_back(char(pc.m.memory.read8(a)));
  EXPECT_EQ(cwd, "DOCS\\OLD") << "upper case, no drive, no leading backslash";
  // These rows run on machines of their own, so the directory changed above does not count and
  // relative names start at the root. 4300h gives the attributes in AX as well as CX, which lets
  // the table check them through ax_out.
  run({
      {"change to a missing directory: 3", some_files, 0x3B00, "NODIR", 0, true, 3},
      {"change to a file: 3", some_files, 0x3B00, "README.TXT", 0, true, 3},
      {"make a directory that is there: 5", some_files, 0x3900, "DOCS", 0, true, 5},
      {"make one in a missing parent: 3", some_files, 0x3900, "NO\\NEW", 0, true, 3},
      {"make one", some_files, 0x3900, "DOCS\\NEW", 0, false, 0},
      {"remove one that holds something: 5", some_files, 0x3A00, "DOCS", 0, true, 5},
      {"remove the root: 3", some_files, 0x3A00, "\\", 0, true, 3},
      {"attributes of a directory: 10h", some_files, 0x4300, "DOCS", 0, false, 0x10},
      {"attributes of a file: archive", some_files, 0x4300, "README.TXT", 0, false, 0x20},
      {"attributes of the root: a directory, as DOSBox answers", some_files, 0x4300, "C:\\", 0, false, 0x10},
      {"attributes of a missing file: 2", some_files, 0x4300, "NONE", 0, true, 2},
  });
  r = test_support::regs(0x0E00, 0, 0, 25);                      // Z: has no folder
  // 0Eh reports no error: AL is the number of drive letters even when the drive is refused. Only
  // asking 19h afterwards shows whether the selection took effect.
  pc.m.interrupt(0x21, r);
  EXPECT_EQ(r.al(), 26) << "0Eh gives the number of drive letters";
  EXPECT_EQ(pc.dos(0x1900).al(), 2) << "a drive that is not there is not selected";
}

// The host folder must tell README.TXT from readme.txt. The name that is already a proper 8.3 name
// keeps it, and the other gets README~1.TXT. A long name loses its spaces, is cut to six
// characters plus ~1, and its extension to three: "a long file name.text" becomes ALONGF~1.TEX.
TEST(DosSearches, ListInDosboxsOrderWithShortNames) {
  Pc pc;
  pc.c.file("zeta.txt");
  pc.c.file("Alpha.TXT");
  pc.c.file("a long file name.text");
  pc.c.file("README.TXT");
  pc.c.file("readme.txt");
  pc.c.dir("sub");
  pc.c.dir("Bin");
  EXPECT_EQ(pc.listing("*.*"), (std::vector<std::string>{"BIN", "SUB", "ALONGF~1.TEX", "ALPHA.TXT", "README.TXT",
                                                          "README~1.TXT", "ZETA.TXT"}))
      << "directories by name, then files by name; names that are no 8.3 name get one";
  EXPECT_EQ(pc.listing("*.*", 0), (std::vector<std::string>{"ALONGF~1.TEX", "ALPHA.TXT", "README.TXT",
                                                             "README~1.TXT", "ZETA.TXT"}))
      << "directories only with their bit";
  EXPECT_EQ(pc.listing("sub\\*.*"), (std::vector<std::string>{".", ".."}));
  EXPECT_EQ(pc.listing("R*.TXT"), (std::vector<std::string>{"README.TXT", "README~1.TXT"}));
  EXPECT_EQ(pc.listing("*"), (std::vector<std::string>{"BIN", "SUB"})) << "\"*\": names without an extension";
  // The folder has been listed before, so this also checks that a file added later is seen and
  // that its arrival does not renumber the short names already given out.
  pc.c.file("aaa.txt");
  EXPECT_EQ(pc.listing("*.TXT").front(), "AAA.TXT") << "a new name takes its place by name";
  EXPECT_EQ(pc.listing("README~1.TXT"), std::vector<std::string>{"README~1.TXT"}) << "the generated name stays";
  EXPECT_FALSE(pc.dos(0x3D00, "alongf~1.tex").carry()) << "and opens the file";

  emu::Regs r = pc.dos(0x4E00, "NONE.*", 0x37);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax(), 2) << "nothing matches: file not found";
  r = pc.dos(0x4E00, "NODIR\\*.*", 0x37);
  EXPECT_EQ(r.ax(), 3) << "no such directory: path not found";
  // Running the listing to its end leaves a finished search in the DTA, which is what the next 4Fh
  // continues. A first search without a match answers 2 or 3 instead of 18.
  pc.listing("SUB\\*.*");
  r = pc.dos(0x4F00);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax(), 18) << "past the end: no more files";
}

TEST(DosSearches, HiddenSystemAndLabelOnlyToTheirMask) {
  Pc pc;
  pc.m.dos.drives.set_label(2, "MYDISK");
  pc.c.file("plain.txt");
  pc.c.file("secret.txt");
  // 4301h sets the attributes from CX, here 02h for hidden.
  ASSERT_FALSE(pc.dos(0x4301, "SECRET.TXT", 0x02).carry());
  EXPECT_EQ(pc.dos(0x4300, "SECRET.TXT").cx(), 0x02) << "the bits a program set are kept";
  EXPECT_EQ(pc.listing("*.*", 0x00), std::vector<std::string>{"PLAIN.TXT"});
  // The mask adds to the ordinary files rather than selecting among them: 02h lists the hidden
  // file beside the plain one. 08h is the exception, as alone it gives just the label, while 0Ah
  // (08h+02h) gives the label and both files.
  EXPECT_EQ(pc.listing("*.*", 0x02), (std::vector<std::string>{"PLAIN.TXT", "SECRET.TXT"}));
  EXPECT_EQ(pc.listing("*.*", 0x08), std::vector<std::string>{"MYDISK"}) << "08h alone: the label alone";
  EXPECT_EQ(pc.listing("*.*", 0x0A), (std::vector<std::string>{"MYDISK", "PLAIN.TXT", "SECRET.TXT"}));
  // Offset 15h is the attribute of the last entry found. The listing just above ended with
  // SECRET.TXT, so this must be read before another search replaces the record.
  EXPECT_EQ(pc.m.memory.read8(emu::linear(kBufferSegment, 0x15)), 0x02);
  ::chmod(pc.c.at("plain.txt").c_str(), 0444);
  // 21h is archive (20h) plus read-only (01h).
  EXPECT_EQ(pc.dos(0x4300, "PLAIN.TXT").cx(), 0x21) << "read-only from the host's write permission";
  EXPECT_TRUE(pc.dos(0x4301, "PLAIN.TXT", 0x10).carry()) << "a file cannot become a directory";
}

// Three links are made in the drive: two lead to the outside folder and one, alias, to a folder in
// the drive itself. The guest may follow only the last.
TEST(DosDrives, TheGuestNeverLeavesItsDrive) {
  ScratchFolder outside;
  outside.file("secret.txt", "outside");
  Pc pc;
  pc.c.dir("in");
  pc.c.file("in/inner.txt", "inside");
  ASSERT_EQ(::symlink(outside.path().c_str(), pc.c.at("out").c_str()), 0);
  ASSERT_EQ(::symlink(outside.at("secret.txt").c_str(), pc.c.at("leak.txt").c_str()), 0);
  ASSERT_EQ(::symlink(pc.c.at("in").c_str(), pc.c.at("alias").c_str()), 0);
  EXPECT_EQ(pc.listing("*.*"), (std::vector<std::string>{"ALIAS", "IN"})) << "links outside are not listed";
  // This link is made after the listing, so it does not show there. Creating a file on the host
  // would normally follow it and empty the outside file.
  ASSERT_EQ(::symlink(outside.at("secret.txt").c_str(), pc.c.at("TRAP.TXT").c_str()), 0);
  EXPECT_TRUE(pc.dos(0x3C00, "TRAP.TXT").carry()) << "a name taken by a link outside is not written through";
  struct Escape {
    const char* name;
    const char* path;
  };
  const std::string host_path = outside.at("secret.txt");
  for (const Escape& e : {Escape{"up from the root", "..\\..\\..\\..\\SECRET.TXT"},
                          Escape{"the host path itself", host_path.c_str()},
                          Escape{"a link to a folder outside", "OUT\\SECRET.TXT"},
                          Escape{"a link to a file outside", "LEAK.TXT"}}) {
    SCOPED_TRACE(e.name);
    emu::Regs r = pc.dos(0x3D00, e.path);
    EXPECT_TRUE(r.carry());
    // Which error comes depends on where the path stops: a missing file gives 2, a missing
    // directory 3. Either one is a refusal.
    EXPECT_TRUE(r.ax() == 2 || r.ax() == 3) << r.ax();
    // The result is left unchecked because the create may succeed: ".." stops at the root, so the
    // first path can make a SECRET.TXT in the drive. What counts is the outside folder, checked
    // after the loop.
    pc.dos(0x3C00, e.path);                 // at most a new file inside
  }
  EXPECT_EQ(outside.read("secret.txt"), "outside") << "nothing outside was written";
  // The one entry is secret.txt itself.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside.path()), {}), 1) << "nothing made outside";
  EXPECT_FALSE(pc.dos(0x3D00, "ALIAS\\INNER.TXT").carry()) << "a link inside is followed";
  EXPECT_FALSE(pc.dos(0x3B00, "\\..\\..").carry());
  EXPECT_EQ(pc.m.dos.drives.current_directory(2), "\\") << "\"..\" at the root stays at the root";
  EXPECT_TRUE(pc.dos(0x3C00, (std::string(300, 'N') + ".TXT").c_str()).carry());
}

TEST(DosDrives, FaultsOnDemand) {
  Pc pc;
  pc.c.dir("locked");
  // D: gets a real folder, so when selecting it fails below the cause is the fault asked for and
  // not a missing mount.
  pc.m.dos.drives.mount(3, pc.c.at("locked"));
  // Writes count from 1, so 2 lets the first through and fails the second.
  pc.m.dos.drives.faults.fail_write_from = 2;
  pc.m.dos.drives.faults.refuse_current.insert(3);
  pc.m.dos.drives.faults.unlistable.insert("C:\\LOCKED");
  uint16_t h = pc.dos(0x3C00, "F.BIN").ax();
  EXPECT_EQ(pc.handle_call(0x4000, h, 4).ax(), 4) << "the first write goes through";
  emu::Regs r = pc.handle_call(0x4000, h, 4);
  // A full disk does not set carry, so a program has to compare AX with the count it asked for.
  EXPECT_FALSE(r.carry());
  EXPECT_EQ(r.ax(), 0) << "a full disk: DOS writes nothing and says so in AX";
  r = test_support::regs(0x0E00, 0, 0, 3);
  pc.m.interrupt(0x21, r);
  EXPECT_EQ(pc.dos(0x1900).al(), 2) << "D: refuses to become current";
  r = pc.dos(0x4E00, "LOCKED\\*.*", 0x37);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax(), 5);
}

TEST(DosLongNames, OnlyWithLongNamesAndThenWithTheHostNames) {
  Pc pc;
  pc.c.file("A Long Name.html", "x");
  emu::Regs r = pc.dos(0x71A0, "C:\\");
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax(), 0x7100) << "plain DOS: no long names";
  // The refusal is a proper answer of plain DOS, so it leaves no note as an unimplemented function
  // would.
  EXPECT_TRUE(pc.m.notes().empty());
  pc.m.dos.drives.long_names = true;
  r = pc.dos(0x71A0, "C:\\", 32);
  EXPECT_FALSE(r.carry());
  // Bit 4000h of BX says that the drive supports the long-name functions.
  EXPECT_EQ(r.bx() & 0x4000, 0x4000);
  // Unlike 4Eh, this search returns a handle in AX, which 714Fh needs to go on and 71A1h to close.
  // The record has the size at 20h and the name at 2Ch.
  r = pc.dos(0x714E, "*.htm*", 0x37);
  ASSERT_FALSE(r.carry());
  uint16_t search = r.ax();
  std::string name;
  for (uint32_t a = emu::linear(kBufferSegment, 0x2C); pc.m.memory.read8(a); ++a) name.push_back(char(pc.m.memory.read8(a)));
  EXPECT_EQ(name, "A Long Name.html");
  EXPECT_EQ(pc.m.memory.read32(emu::linear(kBufferSegment, 0x20)), 1u) << "size";
  r = pc.handle_call(0x714F, search);
  EXPECT_EQ(r.ax(), 18);
  EXPECT_FALSE(pc.handle_call(0x71A1, search).carry());
  EXPECT_TRUE(pc.handle_call(0x71A1, search).carry()) << "a closed search is gone";
  EXPECT_FALSE(pc.dos(0x7139, "New Folder").carry());
  EXPECT_TRUE(pc.c.exists("New Folder")) << "the case is kept";
  r = pc.dos(0x716C, "", 0, 2);
  // 716Ch takes its path at DS:SI, with BX 2 for reading and writing and DX 10h to create the file
  // if it is missing. The 23 bytes copied next are 22 characters and the terminating zero.
  emu::Regs open = test_support::regs(0x716C, 2, 0, 0x10, kPathSegment);
  pc.m.memory.write(emu::linear(kPathSegment, 0), "new folder\\My File.txt", 23);
  pc.m.interrupt(0x21, open);
  EXPECT_FALSE(open.carry());
  EXPECT_EQ(open.cx(), 2) << "created";
  EXPECT_TRUE(pc.c.exists("New Folder/My File.txt"));
}

TEST(DosDrives, CommandLineDrivesAndTheScratchDrive) {
  ScratchFolder d;
  const std::string d_option = "D=" + d.path();
  emu::MountOptions o;
  struct Args {
    std::vector<const char*> v;
    size_t i = 0;
  } args{{"D=/nowhere/at/all", d_option.c_str(), "C=TEXT TOO LONG!"}};
  // The parser takes a plain function pointer, so the lambda captures nothing and finds its place
  // in the list through the void pointer. Each call uses up one value, so the order of the calls
  // below must match the list; past its end it gives null.
  auto next = [](void* c) -> const char* {
    Args* a = static_cast<Args*>(c);
    return a->i < a->v.size() ? a->v[a->i++] : nullptr;
  };
  // The parser answers 1 for an option it took, -1 for one of its own with a bad or missing value,
  // and 0 for an option that is not its own.
  EXPECT_EQ(emu::parse_mount_option("--drive", next, &args, &o), -1) << "no such folder";
  EXPECT_EQ(emu::parse_mount_option("--drive", next, &args, &o), 1);
  EXPECT_EQ(emu::parse_mount_option("--label", next, &args, &o), -1) << "a label has at most 11 characters";
  EXPECT_EQ(emu::parse_mount_option("--drive", next, &args, &o), -1) << "no value";
  EXPECT_EQ(emu::parse_mount_option("--lfn", next, &args, &o), 1);
  EXPECT_EQ(emu::parse_mount_option("--json", next, &args, &o), 0);
  std::string scratch;
  {
    // The options name no C:, so RunDrives makes a scratch folder for it. The block ends its life
    // before the last check, and the order of declaration destroys it before the machine whose
    // drives it uses. The path is kept in a string outside the block for that check.
    emu::Machine m;
    emu::RunDrives drives(m.dos.drives, o);
    scratch = drives.scratch();
    ASSERT_FALSE(scratch.empty());
    EXPECT_TRUE(m.dos.drives.mounted(2));
    EXPECT_TRUE(m.dos.drives.long_names);
  }
  EXPECT_FALSE(std::filesystem::exists(scratch)) << "the scratch C: goes with the run";
}

}  // namespace
