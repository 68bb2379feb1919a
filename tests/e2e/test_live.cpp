// pcemu for people: the prompt's reading of a line, the terminal's keys and
// mouse as the PC's, the screen as ANSI text and as a picture, and one
// clear line for each mistake on pcemu's command line.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "emu/cpu/session.h"
#include "emu/live/mouse_feed.h"
#include "emu/live/painter.h"
#include "emu/live/picture.h"
#include "emu/live/term_input.h"
#include "emu/pc/bios/key_names.h"
#include "emu/pc/machine.h"
#include "tests/common/process.h"

namespace {

using emu::live::TermEvent;

TEST(PromptLine, NameEndsAtABlankATabOrASlashAndCaseDoesNotMatter) {
  struct Row {
    const char* line;
    const char* name;
    const char* tail;
    int idles;
  };
  // The tail keeps the character that ended the name, so " on /a65" starts with its blank and "/?"
  // with its slash. The last column is what idle_count makes of the same whole line: -1 means the
  // line is no idle command, as for "idle -5" and "idle/3", where the count is negative or no
  // blank precedes it.
  const Row rows[] = {
      {"zefo on /a65", "zefo", " on /a65", -1},
      {"zefo/?", "zefo", "/?", -1},
      {"  zefo\ton", "zefo", "\ton", -1},
      {"/abs/dir/X.COM a", "/abs/dir/X.COM", " a", -1},  // a host path ends only at a blank
      {"./X.EXE/y", "./X.EXE/y", "", -1},
      {"IDLE 5", "IDLE", " 5", 5},
      {"idle\t2 ", "idle", "\t2 ", 2},
      {"idle -5", "idle", " -5", -1},
      {"idle/3", "idle", "/3", -1},
      {"   ", "", "", -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    emu::cpu::CommandLine c = emu::cpu::split_command(row.line);
    EXPECT_EQ(c.name, row.name);
    EXPECT_EQ(c.tail, row.tail);
    EXPECT_EQ(emu::cpu::idle_count(row.line), row.idles);
  }
}

TEST(PromptLine, AnUnknownCommandSaysSoOnTheScreenAndTheSequenceGoesOn) {
  emu::Machine m;
  int runs = 0;
  // Knows the single name "ok" and gives nullopt for the rest, which is how a session learns that
  // a command does not exist.
  emu::cpu::Resolver resolve = [&](const std::string& name) -> std::optional<emu::cpu::Program> {
    if (name != "ok") return std::nullopt;
    // The comma operator counts the call first and then yields 7, the program's exit code.
    return emu::cpu::Program{"", [&](emu::Machine&, const std::string&) { return ++runs, 7; }};
  };
  emu::RunReport r = emu::cpu::run_session(m, {"nothing here", "ok"}, {}, resolve);
  EXPECT_FALSE(r.aborted);
  ASSERT_EQ(r.runs.size(), 2u);
  // A line that names no program still takes its place in runs, with -1 for its exit code, so
  // entries stay in step with the lines given.
  EXPECT_EQ(r.runs[0].exit_code, -1);
  EXPECT_EQ(r.runs[1].exit_code, 7);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(m.video.screen_line(1).substr(0, 24), "Bad command or file name");
  EXPECT_EQ(m.video.cursor_row(), 2);
}

TEST(PromptLine, EchoShowsThePromptAndEachLineAsTyped) {
  emu::Machine m;
  emu::cpu::SessionOptions o;
  o.echo = true;
  // Resolves nothing, yet "idle 1" below gets no error message: the session handles idle itself
  // and needs no program for it.
  emu::cpu::Resolver none = [](const std::string&) { return std::nullopt; };
  emu::RunReport r = emu::cpu::run_session(m, {"nothing", "idle 1"}, o, none);
  EXPECT_FALSE(r.aborted);
  const char* const rows[] = {"C:\\>nothing", "Bad command or file name", "C:\\>idle 1", "C:\\>"};
  for (int row = 1; row <= 4; ++row) {
    std::string line = m.video.screen_line(row);
    // Cuts the blanks that pad the row. On a row of blanks alone find_last_not_of gives npos, and
    // npos + 1 wraps to 0, which leaves an empty string.
    EXPECT_EQ(line.substr(0, line.find_last_not_of(' ') + 1), rows[row - 1]);
  }
  // Cursor positions are read back counting from 1: the four characters of the prompt fill columns
  // 1 to 4 and leave the cursor at 5. put_cell and set_cursor, used further down, count from 0.
  EXPECT_EQ(m.video.cursor_column(), 5);
  EXPECT_EQ(m.video.cursor_row(), 4);
}

// The name must be one that key_named knows, because the result is dereferenced without a test.
uint16_t named(const char* name) { return *emu::key_named(name); }

TEST(TerminalInput, KeysAsAPcKeyboardGivesThem) {
  struct Row {
    const char* what;
    std::string bytes;
    std::vector<uint16_t> keys;
  };
  // A key is the scan code in the high byte and the character in the low one: "a" is 0x1E61, scan
  // code 1Eh and ASCII 61h. Characters outside ASCII arrive as UTF-8 and come out as their code
  // page 437 byte with scan code 0, so é is 0x0082. The literal for Alt-5 is split in two because
  // "\x1b5" would be read as one longer hex escape.
  const Row rows[] = {
      {"letters and digits with their scan codes", "aZ1 ", {0x1E61, 0x2C5A, 0x0231, 0x3920}},
      {"Enter, Backspace (DEL and ^H), Tab", "\r\x7f\x08\t",
       {named("enter"), named("backspace"), named("backspace"), named("tab")}},
      {"Ctrl letters", "\x01\x1a", {named("ctrl-a"), named("ctrl-z")}},
      {"a lone Esc, and Esc before Esc", "\x1b", {named("esc")}},
      {"Esc Esc", "\x1b\x1b", {named("esc"), named("esc")}},
      {"Alt by Esc and a letter", "\x1bx\x1b" "5", {named("alt-x"), named("alt-5")}},
      {"arrows, CSI and SS3", "\x1b[A\x1b[D\x1bOB", {named("up"), named("left"), named("down")}},
      {"the VT block", "\x1b[2~\x1b[3~\x1b[1~\x1b[4~\x1b[5~\x1b[6~",
       {named("ins"), named("del"), named("home"), named("end"), named("pgup"), named("pgdn")}},
      {"Home and End as letters", "\x1b[H\x1b[F", {named("home"), named("end")}},
      {"function keys", "\x1bOP\x1b[15~\x1b[21~\x1b[24~", {named("f1"), named("f5"), named("f10"), named("f12")}},
      {"Alt with F-keys", "\x1b[1;3P\x1b[17;3~", {named("alt-f1"), named("alt-f6")}},
      {"Ctrl-Left and Ctrl-Right", "\x1b[1;5D\x1b[1;5C", {0x7300, 0x7400}},
      {"code page 437 typed as UTF-8", "\xc3\xa9\xe2\x96\x88", {0x0082, 0x00DB}},
      {"a sequence for no PC key is dropped", "\x1b[99~x", {0x2D78}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<uint16_t> keys;
    // Each row is decoded as one complete piece of input, so an Esc with nothing after it counts
    // as the key and not as the start of a sequence.
    for (const TermEvent& e : emu::live::decode_terminal(row.bytes)) {
      EXPECT_EQ(e.kind, TermEvent::Kind::kKey);
      keys.push_back(e.key);
    }
    EXPECT_EQ(keys, row.keys);
  }
}

TEST(TerminalInput, MouseReportsAndTheQuitKey) {
  // SGR mouse reports: button code, column and row, then M for a press or m for a release. Code 35
  // is 32 for motion plus 3 for no button, 2 is the right button and 64 the wheel. The final byte
  // 0x1D is Ctrl-]. Six inputs give five events, since the wheel gives none.
  std::vector<TermEvent> e = emu::live::decode_terminal("\x1b[<35;10;5M\x1b[<2;3;4M\x1b[<0;3;4m\x1b[<64;1;1Mq\x1d");
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[0].kind, TermEvent::Kind::kMouse);
  EXPECT_EQ(e[0].button, -1);  // motion alone
  EXPECT_EQ(e[0].column, 10);
  EXPECT_EQ(e[0].row, 5);
  EXPECT_EQ(e[1].button, 1);   // xterm's right button is the PC's button 1
  EXPECT_TRUE(e[1].pressed);
  EXPECT_EQ(e[2].button, 0);
  EXPECT_FALSE(e[2].pressed);
  EXPECT_EQ(e[3].key, 0x1071);  // the wheel is dropped
  EXPECT_EQ(e[4].kind, TermEvent::Kind::kQuit);
}

TEST(TerminalMouse, CellsBecomeMickeysAndTheRatiosMakePixels) {
  struct Row {
    int ratio_h, ratio_v;
    int columns, rows;  // the pointer's motion, in cells
    int x, y;           // where the driver's cursor ends, from 320, 96
  };
  // The ratios are mickeys per 8 pixels, and the figures fit 8 mickeys for a column and 16 for a
  // row. With 4/8, 3 columns are 24 mickeys, or 24 * 8 / 4 = 48 pixels: 320 becomes 368. With
  // 16/32 they are 12 pixels, of which the position shows only the whole cell of 8: 328. In the
  // last row x stops at 632, the left edge of column 79.
  const Row rows[] = {
      {8, 16, 3, 2, 344, 112},   // the reset's ratios: cell for cell
      {4, 8, 3, 2, 368, 128},    // half the ratio: twice as fast
      {16, 32, 3, 2, 328, 104},  // 1.5 cells: the half is kept, so whole cells only
      {8, 16, 200, -50, 632, 0}, // kept inside the limits
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.ratio_h << "/" << row.ratio_v);
    emu::Machine m;
    m.mouse.ratio_h = uint16_t(row.ratio_h);
    m.mouse.ratio_v = uint16_t(row.ratio_v);
    m.mouse.move(320, 96);
    emu::live::MouseFeed feed;
    // The feed works from differences between reports, so it needs a first one to measure from;
    // without it the next call would set the starting point and move nothing.
    feed.pointer_at(m.mouse, 10, 10);  // the first report only marks the place
    EXPECT_EQ(m.mouse.x, 320);
    feed.pointer_at(m.mouse, 10 + row.columns, 10 + row.rows);
    EXPECT_EQ(m.mouse.x, row.x);
    EXPECT_EQ(m.mouse.y, row.y);
  }
}

TEST(TerminalMouse, HalfCellsAddUpAndButtonsAreCounted) {
  emu::Machine m;
  m.mouse.ratio_h = 16;  // one cell of motion: half a cell
  m.mouse.move(320, 96);
  emu::live::MouseFeed feed;
  feed.pointer_at(m.mouse, 1, 1);
  feed.pointer_at(m.mouse, 2, 1);
  // One cell is 8 mickeys, here 4 pixels, less than a cell, so the position stays put. The
  // remainder is carried over, and the second cell completes the 8 pixels that give 328.
  EXPECT_EQ(m.mouse.x, 320);
  feed.pointer_at(m.mouse, 3, 1);
  EXPECT_EQ(m.mouse.x, 328);
  feed.button(m.mouse, 0, true);
  feed.button(m.mouse, 0, false);
  EXPECT_EQ(m.mouse.press_count[0], 1);
  EXPECT_EQ(m.mouse.release_count[0], 1);
  // The driver notes where the cursor was at the release, which is the position after the motion
  // above.
  EXPECT_EQ(m.mouse.release_x[0], 328);
}

TEST(TerminalScreen, ColoursBlinkAndOnlyChangedCells) {
  // The low four bits are the foreground, bits 4 to 6 the background, bit 7 blink. PC and ANSI
  // colours swap the red and blue bits: in 0xC1 foreground 1 (blue) becomes 34 and background 4
  // (red) becomes 41. Bright foregrounds use the 90s, and the leading 0 clears what the previous
  // attribute left on, such as blink.
  EXPECT_EQ(emu::live::ansi_attribute(0x07), "\x1b[0;37;40m");
  EXPECT_EQ(emu::live::ansi_attribute(0x1E), "\x1b[0;93;44m");  // yellow on blue
  EXPECT_EQ(emu::live::ansi_attribute(0xC1), "\x1b[0;34;41;5m");  // blink, red background
  emu::Machine m;
  emu::live::Painter painter;
  // The painter remembers what it drew last. The first update has nothing to compare with, so it
  // clears the terminal; the later ones depend on the state this call leaves.
  std::string first = painter.update(m);
  EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(painter.update(m), "\x1b[0m\x1b[1;1H");  // nothing changed: the cursor only
  m.video.put_cell(4, 2, 0xDB, 0x4F);
  m.video.put_cell(5, 2, 'x', 0x4F);
  m.video.set_cursor(6, 2);
  // ANSI positions are row first and count from 1, so cell (4, 2) is 3;5. The two changed cells
  // are neighbours with the same attribute and share one move and one colour sequence; the cursor
  // is put back last, because drawing moves it.
  EXPECT_EQ(painter.update(m), "\x1b[3;5H\x1b[0;97;41m\xe2\x96\x88x\x1b[0m\x1b[3;7H");
}

// The picture's pixel at (x, y) as 0xRRGGBB.
uint32_t pixel(const std::vector<uint8_t>& rgb, int x, int y) {
  // The picture is stored row by row from the top, three bytes a pixel in the order red, green,
  // blue. Coordinates count from 0 and must lie inside the picture, as nothing checks them.
  const uint8_t* p = &rgb[(size_t(y) * emu::live::kPictureWidth + size_t(x)) * 3];
  return uint32_t(p[0] << 16 | p[1] << 8 | p[2]);
}

TEST(ScreenPicture, GlyphsOfTheConsoleFontInVgaColours) {
  emu::live::Font font;
  std::string error;
  ASSERT_TRUE(emu::live::load_font(emu::live::kDefaultFont, &font, &error)) << error;
  emu::Machine m;
  m.video.put_cell(0, 0, 0xDB, 0x1E);  // a full block, yellow on blue
  m.video.put_cell(1, 0, ' ', 0x9C);   // blinking: the background is blue, not bright
  // Bit 7 of 0x9C is blink, so the background is 1 and not 9. A blank shows the background alone,
  // which makes any pixel of the cell a test of it.
  m.video.set_cursor(79, 24);
  // Cells are 8 by 16 pixels, so 80 by 25 of them make 640 by 400. The cursor was moved to the
  // last cell to keep it off the cells examined below.
  std::vector<uint8_t> rgb = emu::live::draw_screen(m, font);
  ASSERT_EQ(rgb.size(), size_t(640 * 400 * 3));
  EXPECT_EQ(pixel(rgb, 0, 0), 0xFFFF55u);
  EXPECT_EQ(pixel(rgb, 7, 15), 0xFFFF55u);
  EXPECT_EQ(pixel(rgb, 8, 0), 0x0000AAu);
  // Pixel 20 lies in the third cell (16 to 23), which nobody wrote, so it has the black background
  // of a fresh screen.
  EXPECT_EQ(pixel(rgb, 20, 0), 0x000000u);
  EXPECT_EQ(pixel(rgb, 79 * 8, 24 * 16 + 15), 0xAAAAAAu);  // the cursor's scan lines
  EXPECT_EQ(pixel(rgb, 79 * 8, 24 * 16 + 13), 0x000000u);
  // A glyph is 16 bytes, one for each row and one bit for each pixel, so character c starts at c *
  // 16. Of its 128 pixels a letter should set some but fewer than half, which also catches a table
  // read at the wrong offset if it lands on a blank or solid glyph.
  const uint8_t* a = &font.rows['A' * 16];  // 'A' of the font: not blank, not solid
  int set = 0;
  for (int y = 0; y < 16; ++y) set += __builtin_popcount(a[y]);
  EXPECT_GT(set, 20);
  EXPECT_LT(set, 64);
}

TEST(ScreenPicture, AFileThatIsNoFontIsRefused) {
  emu::live::Font font;
  std::string error;
  EXPECT_FALSE(emu::live::load_font("/nonexistent.psf", &font, &error));
  EXPECT_NE(error.find("/nonexistent.psf"), std::string::npos);
  // The second way to fail: this file opens and can be read, but its contents are not a font, so
  // the message must give a different reason.
  const std::string path = testing::TempDir() + "not_a_font.psf";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs("plain text, no font", f);
  std::fclose(f);
  EXPECT_FALSE(emu::live::load_font(path, &font, &error));
  EXPECT_NE(error.find("not a PSF font"), std::string::npos);
}

// pcemu with its standard error.
dos_test::ProcessResult pcemu(const std::vector<std::string>& args) {
  // The shell takes KUMEL_PCEMU as $0 and the arguments as $@. The quotes pass each one on
  // unchanged, which the rows with an empty argument or with blanks inside rely on. pcemu is the
  // only command, so the shell's status is pcemu's.
  std::vector<std::string> argv = {"sh", "-c", "\"$0\" \"$@\" 2>&1", KUMEL_PCEMU};
  argv.insert(argv.end(), args.begin(), args.end());
  return dos_test::run_process(argv);
}

TEST(PcemuForPeople, EachMistakeGetsOneLineThatNamesItAndStatus2) {
  struct Row {
    std::vector<std::string> args;
    std::string line;
  };
  const std::string help = " (pcemu --help lists the options)\n";
  const Row rows[] = {
      {{"--bogus", "zefo"}, "pcemu: unknown option '--bogus'"},
      {{"-c", ""}, "pcemu: -c needs a command line, a program with its arguments or \"idle N\""},
      {{"-c", "idle -5"}, "pcemu: idle needs a count from 0 to 999999, not \"idle -5\""},
      {{"/nonexistent.exe"}, "pcemu: cannot read /nonexistent.exe: No such file or directory"},
      {{"-c", "zefo", "-c", "/nonexistent.com x"}, "pcemu: cannot read /nonexistent.com: No such file or directory"},
      {{"nosuchprogram"}, "pcemu: cannot read nosuchprogram: No such file or directory"},
      {{"--budget"}, "pcemu: --budget needs a value"},
      {{"--budget", "-1", "zefo"}, "pcemu: --budget takes a whole number from 1 to 10^18, not \"-1\""},
      {{"--time", "25:00", "zefo"}, "pcemu: --time takes HH:MM:SS.CC, not \"25:00\""},
      {{"--drive", "C=/nonexistent", "zefo"},
       "pcemu: --drive takes L=DIR: a drive letter and a folder that exists, not \"C=/nonexistent\""},
      {{"--input", "wave hello", "zefo"},
       "pcemu: --input: unknown input step \"wave hello\" (keys, hold, release, mouse)"},
      {{"--json"}, "pcemu: nothing to run: give a PROGRAM or -c lines"},
      {{"-c", "zefo", "zefo"}, "pcemu: give a PROGRAM or -c lines, not both ('zefo')"},
      {{"-i"}, "pcemu: --interactive needs a terminal on standard input and output"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    dos_test::ProcessResult r = pcemu(row.args);
    EXPECT_EQ(r.status, 2);
    // The whole output is compared, both streams together, so a valid first line such as "-c zefo"
    // must not have printed anything before the mistake in the second is reported.
    EXPECT_EQ(r.out, row.line + help);
  }
}

TEST(PcemuForPeople, ProgramsOfTheMountedDrivesRunByName) {
  const std::string dir = testing::TempDir() + "live_drive";
  // Starts from an empty folder, so that files left by an earlier run cannot answer for a name.
  ASSERT_EQ(std::system(("rm -rf " + dir + " && mkdir -p " + dir + "/SUB").c_str()), 0);
  // AH = 4Ch ends the program with AL, 2Ah = 42, as its exit code. The array also holds the
  // literal's closing zero, hence the explicit 5 bytes in fwrite.
  const char exit_42[] = "\xB8\x2A\x4C\xCD\x21";  // mov ax, 4C2Ah; int 21h
  for (const char* name : {"/HELLO.COM", "/SUB/hi.com", "/NOTE.TXT"}) {
    std::FILE* f = std::fopen((dir + name).c_str(), "wb");
    std::fwrite(exit_42, 1, 5, f);
    std::fclose(f);
  }
  struct Row {
    const char* line;
    int exit_code;
  };
  // NOTE.TXT holds the same working code as the others, so its -1 comes from its extension and not
  // from its contents. SUB is a folder, and C:\SUB\HI finds a file whose name is in lower case.
  const Row rows[] = {{"HELLO", 42}, {"hello.com /x", 42}, {"C:\\SUB\\HI", 42}, {"note.txt", -1}, {"SUB", -1}};
  std::vector<std::string> args = {"--json", "--drive", "C=" + dir};
  for (const Row& row : rows) args.insert(args.end(), {"-c", row.line});
  dos_test::ProcessResult r = pcemu(args);
  ASSERT_EQ(r.status, 0) << r.out;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    std::string run = std::string("\"command\":\"") + row.line + "\",\"exit_code\":" + std::to_string(row.exit_code);
    // Doubles each backslash as JSON does, so C:\SUB\HI is sought as C:\\SUB\\HI. The search
    // resumes two characters on, past the pair just made; resuming at the inserted one would never
    // end.
    for (size_t at = run.find('\\'); at != std::string::npos; at = run.find('\\', at + 2)) run.insert(at, "\\");
    EXPECT_NE(r.out.find(run), std::string::npos) << r.out;
  }
}

TEST(PcemuForPeople, HelpGoesToStandardOutputWithStatus0) {
  dos_test::ProcessResult r = pcemu({"--help"});
  EXPECT_EQ(r.status, 0);
  // rfind from position 0 can match only at the very start, so this asks that the output begin
  // with the usage line.
  EXPECT_EQ(r.out.rfind("usage: pcemu", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("Ctrl-] quits"), std::string::npos);
}

TEST(PcemuForPeople, PngOfTheFinalScreen) {
  const std::string path = testing::TempDir() + "zefo_help.png";
  // A picture left by an earlier run would satisfy the checks below even if none were written now.
  std::remove(path.c_str());
  dos_test::ProcessResult r = pcemu({"--png", path, "zefo", "/?"});
  ASSERT_EQ(r.status, 0) << r.out;
  png_image image{};
  // libpng's simplified API wants the structure zeroed and its version set before the first call.
  // Beginning the read is enough to learn the size; as no finishing call follows, png_image_free
  // has to release what it holds.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 400u);
  png_image_free(&image);
  r = pcemu({"--png", "/nonexistent/dir/x.png", "zefo", "/?"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("pcemu: cannot write /nonexistent/dir/x.png: No such file or directory"), std::string::npos);
}

}  // namespace
