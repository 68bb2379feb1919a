# pcemu for people: the live prompt's parts, the picture of the screen, the
# command line's mistakes, and a live session in a real terminal (tmux).
if(TARGET emu_live)
  find_package(PNG REQUIRED)
  add_executable(live_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/test_live.cpp)
  target_link_libraries(live_e2e_tests PRIVATE emu_live kumel_test_support PNG::PNG gtest_main)
  gtest_discover_tests(live_e2e_tests DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${KUMEL_EMU_TEST_ENV}")

  find_program(TMUX_EXECUTABLE tmux REQUIRED)
  add_test(NAME LiveSessionUnderTmux
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/live_tmux.sh ${TMUX_EXECUTABLE} $<TARGET_FILE:pcemu>)
  set_tests_properties(LiveSessionUnderTmux PROPERTIES ENVIRONMENT "${KUMEL_EMU_TEST_ENV}" TIMEOUT 120)
endif()
