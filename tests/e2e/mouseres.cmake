# MOUSERES.EXE: checks of the file itself, and its runs in pcemu once pcemu
# has its CPU runner. The guest helper IDLECHK.COM comes from tests/dosbox,
# the paths and the pcemu runner from tests/common.
set(MOUSERES_E2E_SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_mouseres_file.cpp)
if(TARGET emu_cpu)
  list(APPEND MOUSERES_E2E_SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_mouseres.cpp)
endif()
add_executable(mouseres_e2e_tests ${MOUSERES_E2E_SOURCES})
target_link_libraries(mouseres_e2e_tests PRIVATE kumel_test_support gtest_main)
gtest_discover_tests(mouseres_e2e_tests DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${KUMEL_EMU_TEST_ENV}" TIMEOUT 120)
