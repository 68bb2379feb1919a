# Building 32-bit DOS programs on KUMEL32: the extender stub (stub.asm) with
# a flat 32-bit image linked from the program's sources, the DOS archive of
# the library and libgcc. One file for this project's own programs
# (platform/dos) and for an outside project that found the installed package
# (kumel32Config.cmake), so both get the same flags and the same checks:
#
#   - no x87 instruction and nothing a 386 lacks (check_image.cmake reads the
#     disassembly of the linked image; the build fails on one);
#   - no global constructors or destructors (link.ld refuses them: the DOS
#     start-up runs none, and an object left unbuilt must not ship).
#
# Everything is built with the host compiler and binutils (-m32), so a
# machine that builds the host parts needs only NASM and the 32-bit libgcc
# (Debian: nasm, g++-multilib) on top.
include_guard(GLOBAL)

# The image runs on a 386 without a coprocessor, with no C library and no
# start-up code but ours. -Os comes after the build type's -O2 and wins.
set(KUMEL32_DOS_FLAGS
    -m32 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pic -fno-pie
    -fno-stack-protector -fno-asynchronous-unwind-tables -Os -nostdlib
    -fno-threadsafe-statics     # no guard calls for function-local statics
    -fcf-protection=none        # ENDBR32 is an invalid opcode on a 386
    -mpreferred-stack-boundary=2
    -ffunction-sections -fdata-sections)   # the link keeps only what is called

# NASM, the linker, objcopy, objdump and the 32-bit libgcc, found once.
macro(kumel32_dos_find_tools)
  find_program(NASM_EXECUTABLE nasm REQUIRED)
  find_program(KUMEL_DOS_LD NAMES ld REQUIRED)
  find_program(KUMEL_DOS_OBJDUMP NAMES objdump REQUIRED)
  find_program(KUMEL_DOS_OBJCOPY NAMES objcopy REQUIRED)
  if(NOT KUMEL_DOS_LIBGCC)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -m32 -print-libgcc-file-name
                    OUTPUT_VARIABLE _kumel32_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT EXISTS "${_kumel32_libgcc}")
      message(FATAL_ERROR "no 32-bit libgcc (${_kumel32_libgcc}); install g++-multilib")
    endif()
    set(KUMEL_DOS_LIBGCC ${_kumel32_libgcc} CACHE INTERNAL "the 32-bit libgcc, for DOS programs")
  endif()
endmacro()

# A DOS image runs in an emulated PC or on DOS, never under the host's
# sanitizers: a target of it drops the flags a sanitized build adds to every
# directory.
function(kumel32_dos_drop_host_flags target)
  get_target_property(options ${target} COMPILE_OPTIONS)
  if(options)
    list(FILTER options EXCLUDE REGEX "^-fsanitize|^-fno-sanitize|^-fno-omit-frame-pointer$")
    set_target_properties(${target} PROPERTIES COMPILE_OPTIONS "${options}")
  endif()
endfunction()

# kumel32_dos_link(NAME EXE SUPPORT DIR ARCHIVE TARGET FLAGS TARGET SOURCES ...)
#
# EXE, in the calling directory's build directory, from SOURCES, the start-up
# code, the archive and libgcc. SUPPORT is the folder of stub.asm, start.asm,
# link.ld, check_image.cmake and image_inc.cmake; ARCHIVE the DOS archive's
# target (built here or imported); FLAGS an interface target carrying the
# image's compile flags and include folders. Leaves NAME.elf and NAME.map
# next to EXE for the budgets and for reading addresses from exception
# reports; the target NAME_exe builds it with ALL. Each program assembles the
# start-up code for itself: a file made in another directory is no
# dependency every generator follows.
function(kumel32_dos_link name exe)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "SUPPORT;ARCHIVE;FLAGS" "SOURCES")
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "kumel32_dos_link(${name}): no SOURCES")
  endif()
  set(dos_src ${arg_SUPPORT})
  set(dos_out ${CMAKE_CURRENT_BINARY_DIR})
  set(objects ${name}_dos_objects)
  add_library(${objects} OBJECT ${arg_SOURCES})
  target_link_libraries(${objects} PRIVATE ${arg_FLAGS})
  kumel32_dos_drop_host_flags(${objects})

  # An archive built in this project is a target to wait for; an imported
  # one is only a file.
  get_target_property(imported ${arg_ARCHIVE} IMPORTED)
  if(imported)
    set(archive_dep $<TARGET_FILE:${arg_ARCHIVE}>)
  else()
    set(archive_dep ${arg_ARCHIVE})
  endif()

  set(image ${dos_out}/${name}.img)
  set(elf ${dos_out}/${name}.elf)
  set(inc_dir ${dos_out}/${name}.d)
  set(start ${inc_dir}/start.o)
  add_custom_command(
    OUTPUT ${start}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${inc_dir}
    COMMAND ${NASM_EXECUTABLE} -f elf32 -o ${start} ${dos_src}/start.asm
    DEPENDS ${dos_src}/start.asm
    COMMENT "Assembling the 32-bit image start-up of ${exe}"
    VERBATIM)
  set(inputs ${start} $<TARGET_OBJECTS:${objects}> $<TARGET_FILE:${arg_ARCHIVE}> ${KUMEL_DOS_LIBGCC})
  set(ld_args -m elf_i386 -T ${dos_src}/link.ld --gc-sections -nostdlib -z noexecstack --no-warn-rwx-segments)
  add_custom_command(
    OUTPUT ${image} ${elf} ${dos_out}/${name}.map ${inc_dir}/image.inc ${dos_out}/${name}.checked
    COMMAND ${CMAKE_COMMAND} -E make_directory ${inc_dir}
    COMMAND ${KUMEL_DOS_LD} ${ld_args} -Map ${dos_out}/${name}.map -o ${elf} ${inputs}
    COMMAND ${KUMEL_DOS_OBJCOPY} -O binary ${elf} ${image}
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${KUMEL_DOS_OBJDUMP} -DELF=${elf} -DSTAMP=${dos_out}/${name}.checked
            -P ${dos_src}/check_image.cmake
    COMMAND ${CMAKE_COMMAND} -DIMAGE=${image} -DOUT=${inc_dir}/image.inc -P ${dos_src}/image_inc.cmake
    DEPENDS ${start} ${objects} $<TARGET_OBJECTS:${objects}> ${archive_dep} ${dos_src}/link.ld
            ${dos_src}/check_image.cmake ${dos_src}/image_inc.cmake
    COMMENT "Linking the 32-bit image of ${exe}"
    COMMAND_EXPAND_LISTS
    VERBATIM)
  add_custom_command(
    OUTPUT ${dos_out}/${exe}
    COMMAND ${NASM_EXECUTABLE} -f bin -I${inc_dir}/ -DIMAGE_FILE="${image}"
            -l ${dos_out}/${name}.lst -o ${dos_out}/${exe} ${dos_src}/stub.asm
    DEPENDS ${dos_src}/stub.asm ${image} ${inc_dir}/image.inc
    COMMENT "Assembling ${exe}"
    VERBATIM)
  add_custom_target(${name}_exe ALL DEPENDS ${dos_out}/${exe})
endfunction()
