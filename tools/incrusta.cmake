# Turns one file into a C++ header that holds its bytes, so that a program
# carries the file without reading it at run time:
#
#   cmake -DENTRADA=file -DSORTIDA=header.h -DNOM=kName -DORIGEN=repo/path
#         -P tools/incrusta.cmake
#
# The header defines `inline constexpr std::string_view NOM` in namespace
# incrustat, byte for byte the file (any bytes, NUL included: they are
# written as character escapes, not as one string literal, which
# -Wpedantic would find too long). ORIGEN names the file in the header's
# first line; give a path inside the repository, never a machine path.
foreach(v ENTRADA SORTIDA NOM ORIGEN)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "incrusta.cmake: falta -D${v}=...")
  endif()
endforeach()

file(READ "${ENTRADA}" hex HEX)
string(MAKE_C_IDENTIFIER "${NOM}" guarda)
string(TOUPPER "INCRUSTAT_${guarda}_H_" guarda)

set(text "// Generated from ${ORIGEN} by tools/incrusta.cmake; edit that file.\n")
string(APPEND text "#ifndef ${guarda}\n#define ${guarda}\n\n#include <string_view>\n\n")
string(APPEND text "namespace incrustat {\n\n")
if(hex STREQUAL "")
  string(APPEND text "inline constexpr std::string_view ${NOM}{};\n")
else()
  # Sixteen bytes a line: '\x3c','\x73',...
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){16})" "\\1\n    " bytes
         "${bytes}")
  string(APPEND text "inline constexpr char ${NOM}_bytes[] = {\n    ${bytes}};\n")
  string(APPEND text "inline constexpr std::string_view ${NOM}{${NOM}_bytes,\n"
                     "                                     sizeof ${NOM}_bytes};\n")
endif()
string(APPEND text "\n}  // namespace incrustat\n\n#endif  // ${guarda}\n")

# Rewritten only when it changes, so that what includes it is not rebuilt
# for nothing.
set(antic "")
if(EXISTS "${SORTIDA}")
  file(READ "${SORTIDA}" antic)
endif()
if(NOT antic STREQUAL text)
  file(WRITE "${SORTIDA}" "${text}")
endif()
