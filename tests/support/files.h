// Files and shell commands for the tests that run the built tools.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace souradnice::testing {

inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Single quotes for the shell, with any quote inside escaped.
inline std::string quoted(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace souradnice::testing
