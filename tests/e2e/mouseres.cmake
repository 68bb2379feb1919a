# MOUSERES.EXE: checks of the file itself, and its runs in pcemu once pcemu
# has its CPU runner. The guest helper IDLECHK.COM and the shared test support
# (tests/dosbox/support.h) come from tests/dosbox.
set(MOUSERES_E2E_SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_mouseres_file.cpp)
if(TARGET emu_cpu)
  list(APPEND MOUSERES_E2E_SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_mouseres.cpp)
endif()
add_executable(mouseres_e2e_tests ${MOUSERES_E2E_SOURCES})
target_include_directories(mouseres_e2e_tests PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(mouseres_e2e_tests PRIVATE
    KUMEL_PCEMU="$<TARGET_FILE:pcemu>"
    KUMEL_MOUSERES_EXE="${CMAKE_BINARY_DIR}/resident/MOUSERES.EXE"
    KUMEL_IDLECHK_COM="${CMAKE_BINARY_DIR}/tests/dosbox/IDLECHK.COM")
target_link_libraries(mouseres_e2e_tests PRIVATE gtest_main)
add_dependencies(mouseres_e2e_tests mouseres_exe dosbox_helpers pcemu)
gtest_discover_tests(mouseres_e2e_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
