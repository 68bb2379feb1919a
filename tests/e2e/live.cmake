# pcemu for people: the live prompt's parts, the picture of the screen, the
# command line's mistakes, and a live session in a real terminal (tmux).
if(TARGET emu_live)
  find_package(PNG REQUIRED)
  add_executable(live_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/test_live.cpp)
  target_link_libraries(live_e2e_tests PRIVATE emu_live kumel_test_support PNG::PNG gtest_main)
  gtest_discover_tests(live_e2e_tests DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${KUMEL_EMU_TEST_ENV}")

  find_program(TMUX_EXECUTABLE tmux REQUIRED)
  add_test(NAME LiveSessionUnderTmux
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/live_tmux.sh ${TMUX_EXECUTABLE} $<TARGET_FILE:pcemu>
                   ${CPU_GUEST_DIR}/FAULT.COM)
  set_tests_properties(LiveSessionUnderTmux PROPERTIES ENVIRONMENT "${KUMEL_EMU_TEST_ENV}" TIMEOUT 120)
endif()

# The README's pictures, made by every build (pictures/ of the build tree),
# and a test that the copies in docs/pictures are those.
if(TARGET emu_live)
  set(PICTURES ${CMAKE_BINARY_DIR}/pictures)
  add_custom_command(
    OUTPUT ${PICTURES}/zefo_help.png ${PICTURES}/mouse_at_prompt.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PICTURES}
    COMMAND $<TARGET_FILE:pcemu> --png ${PICTURES}/zefo_help.png --echo -c "zefo /?" > /dev/null
    COMMAND $<TARGET_FILE:pcemu> --png ${PICTURES}/mouse_at_prompt.png --echo -c mouseres -c "zefo on /a219"
            > /dev/null
    DEPENDS pcemu zefo_exe mouseres_exe
    VERBATIM)
  add_custom_target(readme_pictures ALL DEPENDS ${PICTURES}/zefo_help.png ${PICTURES}/mouse_at_prompt.png)
  foreach(picture zefo_help mouse_at_prompt)
    add_test(NAME ReadmePicture_${picture}
             COMMAND ${CMAKE_COMMAND} -E compare_files ${PICTURES}/${picture}.png
                     ${CMAKE_SOURCE_DIR}/docs/pictures/${picture}.png)
  endforeach()
endif()
