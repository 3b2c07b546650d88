#pragma once

#include <string_view>

namespace souradnice {

struct ParseResult {
    enum class Kind { value, invalid, overflow, type_error };
    Kind kind = Kind::invalid;
    float value = 0;  // meaningful only for Kind::value; never -0
};

// Reads a typed entry as one single-precision number. Never fails: every
// byte string gets one of the four results.
ParseResult parse_number(std::string_view entry);

}  // namespace souradnice
