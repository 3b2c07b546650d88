# Writes OUTPUT, a C++ source with the SIZE x SIZE icon of the raw R, G, B, A
# bytes in RGBA (cmake -P, at build time).
file(READ ${RGBA} bytes HEX)
string(LENGTH "${bytes}" digits)
math(EXPR expected "${SIZE} * ${SIZE} * 8")
if(NOT digits EQUAL expected)
    message(FATAL_ERROR "${RGBA}: ${digits} hex digits, not ${expected}")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n"
       bytes "${bytes}")
file(WRITE ${OUTPUT} "// Made by window_icon.cmake from the program's SVG icon.
namespace souradnice {
extern const int window_icon_size;
extern const unsigned char window_icon_rgba[];
const int window_icon_size = ${SIZE};
const unsigned char window_icon_rgba[] = {
${bytes}};
}  // namespace souradnice
")
