# Writes the bytes of INPUT as a C++ array NAME (with NAME_size) into the header OUTPUT.
# cmake -DINPUT=file -DOUTPUT=header.h -DNAME=identifier -P embed.cmake
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
get_filename_component(source ${INPUT} NAME)
file(WRITE ${OUTPUT}
  "// Generated from ${source}; do not edit.\n"
  "#pragma once\n"
  "#include <cstddef>\n"
  "inline constexpr unsigned char ${NAME}[] = {\n    ${bytes}\n};\n"
  "inline constexpr std::size_t ${NAME}_size = ${size};\n")
