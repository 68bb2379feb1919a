# Writes the NASM include the stub needs from the first four fields of the
# image's header (image.h): entry, image size, bss size, stack size.
#   cmake -DIMAGE=<image binary> -DOUT=<image.inc> -P image_inc.cmake
file(READ "${IMAGE}" header OFFSET 0 LIMIT 16 HEX)
string(LENGTH "${header}" length)
if(NOT length EQUAL 32)
  message(FATAL_ERROR "${IMAGE}: too short for an image header")
endif()

# One little-endian dword at byte `index` of the header, as a decimal number.
function(header_dword index out)
  math(EXPR at "${index} * 2")
  set(value "")
  foreach(byte 3 2 1 0)
    math(EXPR pos "${at} + ${byte} * 2")
    string(SUBSTRING "${header}" ${pos} 2 hex)
    string(APPEND value "${hex}")
  endforeach()
  math(EXPR value "0x${value}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

header_dword(0 entry)
header_dword(4 size)
header_dword(8 bss)
header_dword(12 stack)
file(SIZE "${IMAGE}" file_size)
if(NOT file_size EQUAL size)
  message(FATAL_ERROR "${IMAGE}: ${file_size} bytes, but its header says ${size}")
endif()
file(WRITE "${OUT}.tmp"
  "; Generated from ${IMAGE}: the image header's build-time fields.\n"
  "%define IMAGE_ENTRY ${entry}\n"
  "%define IMAGE_SIZE ${size}\n"
  "%define IMAGE_BSS ${bss}\n"
  "%define IMAGE_STACK ${stack}\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
