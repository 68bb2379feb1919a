# FILETEST.EXE (filetest/filetest.cpp): the library's file routines in a DOS
# program of ours, built with the extender and the DOS archive like ZEFO.EXE;
# tests/common finds it (KUMEL_FILETEST_EXE) for the scenarios that run in
# pcemu and in DOSBox.
add_dos_program(filetest FILETEST.EXE ${CMAKE_CURRENT_LIST_DIR}/filetest/filetest.cpp)
