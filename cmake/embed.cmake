# Turns one data file into a C++ source that serves its bytes, so that data files are compiled
# into the program rather than read from disk at run time.
#
# Run as a script: cmake -DIN=<file> -DOUT=<source> -DSYM=<function> -P embed.cmake
# The source defines `std::string_view skylark::embedded::<function>()` returning the file's
# bytes exactly; the module that owns the file declares that function in its own header.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" hexlen)
math(EXPR size "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Twenty bytes a line keeps the generated file readable in a diff viewer.
string(REGEX REPLACE "((0x..,){20})" "\\1\n" bytes "${bytes}")
get_filename_component(name "${IN}" NAME)
file(WRITE "${OUT}.tmp"
"// Generated at build time from ${name}; do not edit.\n"
"#include <string_view>\n\n"
"namespace skylark::embedded {\n"
"namespace {\n"
"// One byte beyond the file's, so that an empty file still makes a valid array.\n"
"const unsigned char bytes[] = {\n${bytes}0x00};\n"
"}  // namespace\n\n"
"std::string_view ${SYM}() {\n"
"  return {reinterpret_cast<const char*>(bytes), ${size}};\n"
"}\n\n"
"}  // namespace skylark::embedded\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
