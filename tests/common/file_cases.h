// One table of file-routine scenarios for FILETEST.EXE, held by two
// machines: pcemu (a host folder as C:) and DOSBox (its scratch C:). Both
// start from the same tree and TMP, run the rows in order in one session
// (a row sees what the rows before it made), and must print what the row
// says.
#pragma once

#include <string>
#include <vector>

namespace dos_test {

// The tree both start from: directories, then files holding "x" CR LF (what
// DOSBox's ECHO x > FILE writes).
inline const std::vector<std::string>& file_case_dirs() {
  static const std::vector<std::string> dirs{"T", "T\\A", "T\\A\\A1", "T\\B"};
  return dirs;
}
inline const std::vector<std::string>& file_case_files() {
  static const std::vector<std::string> files{"T\\A\\F.TXT"};
  return files;
}
constexpr const char* kFileCaseTmp = "C:\\T\\TMP";

struct FileCase {
  const char* args;                  // FILETEST's arguments
  std::vector<std::string> output;   // its lines
};

inline const std::vector<FileCase>& file_cases() {
  static const std::vector<FileCase> cases{
      {"EXIST C:\\T\\A\\F.TXT", {"3"}},
      {"EXIST C:\\T\\A", {"-1"}},
      {"EXIST C:\\T\\NONE.TXT", {"-1"}},
      {"EXIST C:\\T\\A\\F.TXT.", {"-1"}},
      {"ISDIR C:\\T\\A\\", {"TRUE"}},
      {"ISDIR C:\\T\\A\\F.TXT", {"FALSE"}},
      {"ISDIR C:\\", {"TRUE"}},
      {"DIREMPTY C:\\T\\B", {"TRUE"}},
      {"DIREMPTY C:\\T", {"FALSE"}},
      {"DEEPDIR c:\\t", {"C:\\T\\A\\A1"}},
      {"NEWDIR C:\\T\\N1\\N2", {"0 C:\\"}},
      {"NEWDIR C:\\T\\N1\\N2", {"-4 C:\\"}},
      {"NEWDIR Q:\\X", {"-1 C:\\"}},
      {"NEWDIR C:\\T\\", {"5 C:\\"}},
      {"TMPFILE DATA.TMP", {"C:\\T\\TMP\\DATA.TMP"}},
      {"TMPCREATE DATA.TMP", {"C:\\T\\TMP\\DATA.TMP"}},
      {"TMPFILE DATA.TMP", {"C:\\T\\TMP\\DATA0000.TMP"}},
      {"TMPCREATE DATA.TMP", {"C:\\T\\TMP\\DATA0000.TMP"}},
      {"TMPFILE T\\X.TMP", {""}},
      {"SUBDIR C:\\T C:\\LIST.DAT",
       {"0", "C:\\T\\A", "C:\\T\\B", "C:\\T\\N1", "C:\\T\\TMP", "C:\\T\\A\\A1", "C:\\T\\N1\\N2"}},
      {"SUBDIR C:\\T C:\\NODIR\\LIST.DAT", {"1"}},
  };
  return cases;
}

}  // namespace dos_test
