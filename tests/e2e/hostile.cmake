# pcemu under hostile programs and bad input: HOSTILE.COM (hostile/*.asm,
# one case a letter of its command tail) and files the tests make, each run
# with what must happen. Built in the plain and the sanitized flavours.
if(TARGET emu_cpu)
  find_program(NASM_EXECUTABLE nasm REQUIRED)
  set(HOSTILE_COM ${CMAKE_CURRENT_BINARY_DIR}/hostile/HOSTILE.COM)
  add_custom_command(
    OUTPUT ${HOSTILE_COM}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/hostile
    COMMAND ${NASM_EXECUTABLE} -f bin -o ${HOSTILE_COM} ${CMAKE_CURRENT_LIST_DIR}/hostile/hostile.asm
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/hostile/hostile.asm
    VERBATIM)
  add_custom_target(hostile_guest DEPENDS ${HOSTILE_COM})

  add_executable(hostile_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/test_hostile.cpp)
  target_link_libraries(hostile_e2e_tests PRIVATE emu_cpu kumel_test_support gtest_main)
  target_compile_definitions(hostile_e2e_tests PRIVATE HOSTILE_COM="${HOSTILE_COM}")
  add_dependencies(hostile_e2e_tests hostile_guest)
  gtest_discover_tests(hostile_e2e_tests DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "${KUMEL_EMU_TEST_ENV}" TIMEOUT 300)
endif()
