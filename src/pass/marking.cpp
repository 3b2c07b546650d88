#include "pass/pass.h"

#include <charconv>

namespace souradnice {

bool valid_written(std::string_view text) {
    if (text.empty()) return true;
    const std::size_t digits = text.size() - (text[0] == '-' ? 1 : 0);
    if (digits < 1 || digits > 2) return false;
    for (char c : text.substr(text.size() - digits))
        if (c < '0' || c > '9') return false;
    return true;
}

std::optional<int> written_value(std::string_view text) {
    if (!valid_written(text) || text.empty()) return std::nullopt;
    int value = 0;
    const char* first = text.data() + (text[0] == '-' ? 1 : 0);
    std::from_chars(first, text.data() + text.size(), value);
    return text[0] == '-' ? -value : value;
}

bool answer_right(std::string_view written_x, std::string_view written_y, int x, int y) {
    return written_value(written_x) == x && written_value(written_y) == y;
}

}  // namespace souradnice
