# Writes the C++ source of built_in_catalogues(): each compiled catalogue's
# bytes as an array.
#
#   cmake -DCATALOGUES="cs=cs.mo|de=de.mo" -DOUT=built_in_catalogues.cpp -P embed-catalogues.cmake
#
# An empty CATALOGUES gives an empty table.
set(code "// Made by cmake/embed-catalogues.cmake.\n#include \"platform/messages.h\"\n\nnamespace souradnice {\n\nnamespace {\n\n")
set(entries "")
set(index 0)
string(REPLACE "|" ";" catalogues "${CATALOGUES}")
foreach(catalogue IN LISTS catalogues)
    string(REGEX MATCH "^([^=]+)=(.*)$" _ "${catalogue}")
    set(language ${CMAKE_MATCH_1})
    file(READ "${CMAKE_MATCH_2}" hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "((0x..,){24})" "\\1\n    " bytes "${bytes}")
    string(APPEND code "const unsigned char catalogue_${index}[] = {\n    ${bytes}\n};\n\n")
    string(APPEND entries "    {\"${language}\", catalogue_${index}},\n")
    math(EXPR index "${index} + 1")
endforeach()
if(index EQUAL 0)
    string(APPEND code "}  // namespace\n\nstd::span<const BuiltInCatalogue> built_in_catalogues() { return {}; }\n")
else()
    string(APPEND code "const BuiltInCatalogue catalogues[] = {\n${entries}};\n\n}  // namespace\n\n"
        "std::span<const BuiltInCatalogue> built_in_catalogues() { return catalogues; }\n")
endif()
string(APPEND code "\n}  // namespace souradnice\n")
file(WRITE "${OUT}" "${code}")
