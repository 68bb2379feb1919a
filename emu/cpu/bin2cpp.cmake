# Writes a binary file as a C++ byte array (cmake -P): the runner's ROM code
# is linked in, so pcemu needs no file beside it.
#   cmake -DINPUT=rom.bin -DOUTPUT=rom_image.cpp -DSYMBOL=kRomImage -P bin2cpp.cmake
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}
  "// Generated from ${INPUT} by bin2cpp.cmake; do not edit.\n"
  "#include <cstddef>\n#include <cstdint>\n"
  "namespace emu::cpu {\n"
  "extern const uint8_t ${SYMBOL}[] = {\n${bytes}};\n"
  "extern const size_t ${SYMBOL}Size = ${size};\n"
  "}  // namespace emu::cpu\n")
