# EDITDEMO.EXE (demo/) in pcemu: the editor's table of sessions, typed by
# pcemu's scripted input and by the program itself from its command line.
if(TARGET emu_cpu)
  add_executable(editdemo_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/test_editdemo.cpp)
  target_link_libraries(editdemo_e2e_tests PRIVATE kumel_test_support emu_pc gtest_main)
  gtest_discover_tests(editdemo_e2e_tests DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${KUMEL_EMU_TEST_ENV}" TIMEOUT 120)
endif()
