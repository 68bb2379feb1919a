# The CPU runner and its DPMI host, each behaviour shown by a small guest
# program of ours (tests/e2e/cpu/*.asm, assembled into COM files).
if(TARGET emu_cpu)
  find_program(NASM_EXECUTABLE nasm REQUIRED)
  set(CPU_GUEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/cpu)
  set(CPU_GUEST_FILES)
  foreach(guest dispatch idle memory fault dpmi raw timer runaway escape vcpi)
    string(TOUPPER ${guest} name)
    set(out ${CPU_GUEST_DIR}/${name}.COM)
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CPU_GUEST_DIR}
      COMMAND ${NASM_EXECUTABLE} -f bin -o ${out} ${CMAKE_CURRENT_LIST_DIR}/cpu/${guest}.asm
      DEPENDS ${CMAKE_CURRENT_LIST_DIR}/cpu/${guest}.asm
      VERBATIM)
    list(APPEND CPU_GUEST_FILES ${out})
  endforeach()
  add_custom_target(cpu_guests DEPENDS ${CPU_GUEST_FILES})

  add_executable(cpu_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/test_cpu_runner.cpp
                               ${CMAKE_CURRENT_LIST_DIR}/test_cpu_dpmi.cpp
                               ${CMAKE_CURRENT_LIST_DIR}/test_cpu_clock.cpp
                               ${CMAKE_CURRENT_LIST_DIR}/test_cpu_drives.cpp
                               ${CMAKE_CURRENT_LIST_DIR}/test_cpu_v86.cpp)
  target_link_libraries(cpu_e2e_tests PRIVATE emu_cpu kumel_test_support gtest_main)
  target_compile_definitions(cpu_e2e_tests PRIVATE CPU_GUEST_DIR="${CPU_GUEST_DIR}")
  add_dependencies(cpu_e2e_tests cpu_guests)
  gtest_discover_tests(cpu_e2e_tests DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${KUMEL_EMU_TEST_ENV}")
endif()
