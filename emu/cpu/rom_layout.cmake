# Writes what rom.asm names for the C++ side into a header (cmake -P), so the
# build can check the two agree (engine.cpp): the labels of the entry table
# in order, the runner requests (OP_* equ n) and the selectors (SEL_* equ n),
# each under the name engine.h gives it (dos_wait.loop -> kDosWaitLoop,
# OP_CONSOLE_STEP -> kOpConsoleStep, SEL_HOST_CODE0 -> kSelHostCode0).
#   cmake -DINPUT=rom.asm -DOUTPUT=rom_layout.h -P rom_layout.cmake

# "dos_wait.loop" -> "DosWaitLoop"
function(camel out text)
  string(REPLACE "." "_" text "${text}")
  string(TOLOWER "${text}" text)
  string(REPLACE "_" ";" parts "${text}")
  set(result "")
  foreach(part IN LISTS parts)
    string(SUBSTRING "${part}" 0 1 first)
    string(SUBSTRING "${part}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    string(APPEND result "${first}${rest}")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

file(STRINGS ${INPUT} lines)
set(entries "")
set(ops "")
set(selectors "")
set(in_table FALSE)
set(index 0)
foreach(line IN LISTS lines)
  string(REGEX REPLACE ";.*" "" code "${line}")
  if(code MATCHES "^entries:")
    set(in_table TRUE)
  elseif(in_table AND code MATCHES "^[ \t]+dw[ \t]+(.*)$")
    string(REPLACE "," ";" labels "${CMAKE_MATCH_1}")
    foreach(label IN LISTS labels)
      string(STRIP "${label}" label)
      camel(name "${label}")
      string(APPEND entries " X(k${name}, ${index})")
      math(EXPR index "${index} + 1")
    endforeach()
  elseif(in_table)
    set(in_table FALSE)
  endif()
  if(code MATCHES "^(OP|SEL)_([A-Z0-9_]+)[ \t]+equ[ \t]+([0-9A-Fa-f]+)(h?)[ \t]*$")
    set(kind "${CMAKE_MATCH_1}")
    camel(name "${CMAKE_MATCH_2}")
    set(value "${CMAKE_MATCH_3}")
    if(CMAKE_MATCH_4)
      set(value "0x${value}")
    endif()
    if(kind STREQUAL "OP")
      string(APPEND ops " X(kOp${name}, ${value})")
    else()
      string(APPEND selectors " X(kSel${name}, ${value})")
    endif()
  endif()
endforeach()
if(index EQUAL 0 OR ops STREQUAL "" OR selectors STREQUAL "")
  message(FATAL_ERROR "${INPUT}: no entry table, OP_ or SEL_ names found")
endif()
file(WRITE ${OUTPUT}.tmp
  "// Generated from ${INPUT} by rom_layout.cmake; do not edit.\n"
  "#pragma once\n"
  "#define EMU_CPU_ROM_ENTRIES(X)${entries}\n"
  "#define EMU_CPU_ROM_TABLE_ENTRIES ${index}\n"
  "#define EMU_CPU_ROM_OPS(X)${ops}\n"
  "#define EMU_CPU_ROM_SELECTORS(X)${selectors}\n")
# Only a changed header makes its users compile again.
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
