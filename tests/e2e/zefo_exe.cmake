# ZEFO.EXE and the extender (platform/dos): the start-up paths before
# protected mode on a bare CPU (unicorn), and, once pcemu has its CPU runner,
# the tool's table and the extender's own probes in pcemu with and without
# its DPMI host.
#
# PROBE.EXE, the extender's test program (probe/probe.cpp), is built here,
# with the same stub and archive as ZEFO.EXE; the tests in pcemu and in
# DOSBox find it through tests/common (KUMEL_PROBE_EXE).
add_dos_program(probe PROBE.EXE ${CMAKE_CURRENT_LIST_DIR}/probe/probe.cpp)

find_library(ZEFO_E2E_UNICORN unicorn REQUIRED)
set(ZEFO_E2E_SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_zefo_exe_file.cpp
                      ${CMAKE_CURRENT_LIST_DIR}/test_zefo_exe_startup.cpp)
if(TARGET emu_cpu AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/test_zefo_exe.cpp)
  list(APPEND ZEFO_E2E_SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_zefo_exe.cpp)
endif()
add_executable(zefo_exe_e2e_tests ${ZEFO_E2E_SOURCES})
# The host build of the tool, on the backend it runs on there, to hold
# ZEFO.EXE to; emu_pc for its code page 437 table (pcemu reports the screen
# as UTF-8).
target_link_libraries(zefo_exe_e2e_tests PRIVATE kumel_test_support zefo_host platform_host emu_pc
                                                 ${ZEFO_E2E_UNICORN} gtest_main)
gtest_discover_tests(zefo_exe_e2e_tests DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${KUMEL_EMU_TEST_ENV}" TIMEOUT 120)
