# ZEFO.EXE and the extender (platform/dos): the start-up paths before
# protected mode on a bare CPU (unicorn), and, once pcemu has its CPU runner,
# the tool's table and the extender's own probes in pcemu with and without
# its DPMI host.
find_library(ZEFO_E2E_UNICORN unicorn REQUIRED)
set(ZEFO_E2E_SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_zefo_exe_file.cpp
                      ${CMAKE_CURRENT_LIST_DIR}/test_zefo_exe_startup.cpp)
if(TARGET emu_cpu AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/test_zefo_exe.cpp)
  list(APPEND ZEFO_E2E_SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_zefo_exe.cpp)
endif()
add_executable(zefo_exe_e2e_tests ${ZEFO_E2E_SOURCES})
target_include_directories(zefo_exe_e2e_tests PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(zefo_exe_e2e_tests PRIVATE
    KUMEL_PCEMU="$<TARGET_FILE:pcemu>"
    KUMEL_ZEFO_EXE="${CMAKE_BINARY_DIR}/platform/dos/ZEFO.EXE"
    KUMEL_PROBE_EXE="${CMAKE_BINARY_DIR}/platform/dos/PROBE.EXE"
    KUMEL_MOUSERES_EXE="${CMAKE_BINARY_DIR}/resident/MOUSERES.EXE"
    KUMEL_IDLECHK_COM="${CMAKE_BINARY_DIR}/tests/dosbox/IDLECHK.COM")
# emu_pc for its code page 437 table (pcemu reports the screen as UTF-8), and
# the host build of the tool to hold ZEFO.EXE to.
target_link_libraries(zefo_exe_e2e_tests PRIVATE gtest_main emu_pc zefo_host platform_host ${ZEFO_E2E_UNICORN})
add_dependencies(zefo_exe_e2e_tests zefo_exe probe_exe pcemu mouseres_exe dosbox_helpers)
gtest_discover_tests(zefo_exe_e2e_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)

# ZEFO.EXE in DOSBox against the host build (which the DOSBox test binary in
# tests/dosbox does not link): labelled dosbox like the others there.
add_executable(zefo_exe_dosbox_tests ${CMAKE_CURRENT_LIST_DIR}/test_zefo_exe_dosbox.cpp)
target_include_directories(zefo_exe_dosbox_tests PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(zefo_exe_dosbox_tests PRIVATE
    KUMEL_PCEMU="$<TARGET_FILE:pcemu>"
    KUMEL_SCRDUMP_COM="${CMAKE_BINARY_DIR}/tests/dosbox/SCRDUMP.COM"
    KUMEL_RUN_DOSBOX="${CMAKE_SOURCE_DIR}/tests/dosbox/run_dosbox.sh"
    KUMEL_DOSBOX_ROOT="${CMAKE_BINARY_DIR}"
    KUMEL_DOSBOX_SCRATCH="${CMAKE_CURRENT_BINARY_DIR}/scratch")
target_link_libraries(zefo_exe_dosbox_tests PRIVATE gtest_main emu_pc zefo_host platform_host)
add_dependencies(zefo_exe_dosbox_tests zefo_exe dosbox_helpers)
gtest_discover_tests(zefo_exe_dosbox_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 180 LABELS dosbox)
