#include "services/strings.h"

#include "services/errors.h"

namespace souradnice {

std::string concat(std::string_view a, std::string_view b) {
    // Each part fits in memory, so the sum of the two sizes cannot wrap.
    if (a.size() + b.size() > max_string_length) raise_runtime_error(illegal_function_call, "concat");
    std::string result;
    result.reserve(a.size() + b.size());
    result.append(a);
    result.append(b);
    return result;
}

std::string substring(std::string_view s, std::int16_t start, std::int16_t length) {
    if (start < 1 || length < 0) raise_runtime_error(illegal_function_call, "substring");
    const auto from = static_cast<std::size_t>(start - 1);
    if (from >= s.size()) return {};
    return std::string(s.substr(from, static_cast<std::size_t>(length)));
}

}  // namespace souradnice
