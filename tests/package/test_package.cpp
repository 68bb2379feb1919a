// The installed package as a C++ programmer uses it: NOMEDOS.EXE
// (examples/nomedos), built by install_and_build.sh from nothing but the
// installed prefix, runs in pcemu and in DOSBox; and the project's one
// version is what pcemu, the package and the distribution all say.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/dosbox.h"
#include "tests/common/pcemu.h"
#include "tests/common/process.h"

namespace {

struct Case {
  const char* name;
  std::string args;
  std::vector<std::string> screen;  // the first rows, trailing blanks trimmed
  int exit_code;
};

// The folder both machines see as D:\TESTS\PACKAGE\DISK (DOSBox mounts the
// build tree as D:, pcemu gets it with --drive), with a folder and a file of
// 11 bytes in it.
std::string disk() {
  std::string host = std::string(KUMEL_PACKAGE_WORK) + "/disk";
  std::filesystem::create_directories(host + "/LETTERE");
  std::ofstream(host + "/LETTERE/ZIA.TXT", std::ios::binary) << "Cara zia,\r\n";
  return dos_test::dos_path(host);
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// One row per outcome, each name showing a different family at work.
const std::vector<Case>& cases() {
  static const std::string d = disk();
  static const std::vector<Case> rows = {
      {"ValidButAbsent",
       "c:\\lettere\\zia.txt \\a\\b\\c.d",
       {"C:\\LETTERE\\ZIA.TXT", "  valido, livelli 1", "  unita' C, cartella C:\\LETTERE\\, file ZIA.TXT",
        "  su disco: assente", "\\A\\B\\C.D", "  valido, livelli 2", "  cartella \\A\\B\\, file C.D",
        "  su disco: assente"},
       0},
      {"FileAndFolderOnDisk",
       lower(d) + "\\lettere\\zia.txt " + lower(d) + "\\lettere",
       {d + "\\LETTERE\\ZIA.TXT", "  valido, livelli 4",
        "  unita' D, cartella " + d + "\\LETTERE\\, file ZIA.TXT", "  su disco: file di 11 byte",
        d + "\\LETTERE", "  valido, livelli 3", "  unita' D, cartella " + d + "\\, file LETTERE",
        "  su disco: cartella"},
       0},
      {"DeviceAndDoubleBackslash",
       "con.txt a\\\\b",
       {"CON.TXT", "  non valido dalla posizione 1: nome di periferica", "A\\\\B",
        "  non valido dalla posizione 2: regola dei nomi DOS"},
       1},
      {"ReservedCharacter", "a+b.txt", {"A+B.TXT", "  non valido dalla posizione 2: carattere riservato"}, 1},
      {"NoName",
       "",
       {"NOMEDOS: controlla se i nomi di file e cartelle valgono per il DOS.", "Uso: NOMEDOS nome [nome ...]",
        "Codici di uscita: 0 tutti validi, 1 almeno uno non valido, 2 questo testo."},
       2},
  };
  return rows;
}

std::string trimmed(const std::string& line) {
  size_t end = line.find_last_not_of(' ');
  return end == std::string::npos ? "" : line.substr(0, end + 1);
}

TEST(NomedosFromThePackage, RunsInPcemu) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    dos_test::PcemuRun pc = dos_test::run_pcemu({std::string(KUMEL_NOMEDOS_EXE) + (c.args.empty() ? "" : " " + c.args)},
                                                {"--drive", std::string("D=") + KUMEL_DOSBOX_ROOT});
    ASSERT_EQ(pc.status, 0) << pc.raw;
    EXPECT_EQ(pc.report["exit_code"].as_int(), c.exit_code) << pc.raw;
    std::vector<std::string> rows = dos_test::screen_rows(pc.report);
    rows.resize(c.screen.size());
    EXPECT_EQ(rows, c.screen);
  }
}

TEST(NomedosFromThePackage, RunsInDosbox) {
  std::vector<dos_test::DosStep> steps;
  for (size_t i = 0; i < cases().size(); ++i) {
    steps.push_back({"", "cls"});
    steps.push_back({KUMEL_NOMEDOS_EXE, cases()[i].args});
    steps.push_back({KUMEL_SCRDUMP_COM, "C:\\S" + std::to_string(i) + ".TXT"});
  }
  dos_test::DosboxSession box = dos_test::run_in_dosbox("nomedos", steps);
  ASSERT_EQ(box.status, 0) << "DOSBox did not end normally (124: it hung)\n" << box.log;
  for (size_t i = 0; i < cases().size(); ++i) {
    const Case& c = cases()[i];
    SCOPED_TRACE(c.name);
    // DOSBox's batch tells only zero from not zero.
    EXPECT_EQ(box.exit_codes[3 * i + 1], c.exit_code == 0 ? 0 : 1);
    std::string dump = dos_test::read_file(box.scratch + "/S" + std::to_string(i) + ".TXT");
    std::vector<std::string> rows;
    for (size_t row = 0; row < c.screen.size(); ++row)
      rows.push_back(trimmed(row * 82 + 80 <= dump.size() ? dump.substr(row * 82, 80) : ""));
    EXPECT_EQ(rows, c.screen);
  }
}

// One version: pcemu's, the installed CMake package's and the distribution
// files' names all carry the project's.
TEST(ProjectVersion, IsTheSameEverywhere) {
  dos_test::ProcessResult r = dos_test::run_process({KUMEL_PCEMU, "--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("pcemu ") + KUMEL_VERSION + "\n");
  std::string config;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(KUMEL_PACKAGE_WORK) + "/prefix"))
    if (entry.path().filename() == "kumel32ConfigVersion.cmake") config = dos_test::read_file(entry.path());
  EXPECT_NE(config.find(std::string("set(PACKAGE_VERSION \"") + KUMEL_VERSION + "\")"), std::string::npos);
  for (const std::string& file : {std::string(KUMEL_DIST_ZIP), std::string(KUMEL_DIST_IMAGE)}) {
    SCOPED_TRACE(file);
    EXPECT_NE(std::filesystem::path(file).filename().string().find(std::string("-") + KUMEL_VERSION + "-"),
              std::string::npos);
  }
}

}  // namespace
