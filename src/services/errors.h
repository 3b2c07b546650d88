// The program's ends. "Does not return" is an exception that unwinds to the
// top (run_program), which reports and ends; nothing calls exit() deep down.
#pragma once

#include <string>
#include <string_view>

namespace souradnice {

// The program has ended with this exit status (always 0 for this program).
struct ProgramEnd {
    int status = 0;
};

// A service was given an argument it cannot take. Thrown before the service
// changes anything; run_program writes the report and ends the program.
struct RuntimeError {
    std::string message;  // "Illegal function call", "Overflow", ...
    std::string where;    // the operation that raised it
};

inline constexpr std::string_view illegal_function_call = "Illegal function call";
inline constexpr std::string_view overflow = "Overflow";
inline constexpr std::string_view duplicate_definition = "Duplicate definition";
inline constexpr std::string_view subscript_out_of_range = "Subscript out of range";
inline constexpr std::string_view out_of_memory = "Out of memory";

[[noreturn]] void raise_runtime_error(std::string_view message, std::string_view where);

}  // namespace souradnice
