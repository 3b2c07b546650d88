/*
 * Marks written coordinates as numbers, not as text: both the right-or-wrong test and the
 * diagnosis go through written_value, which first applies valid_written, so "05" and "5" count
 * alike.
 */
#include "pass/pass.h"

#include <charconv>
#include <cstdlib>

namespace souradnice {

bool valid_written(std::string_view text) {
    if (text.empty()) return true;
    // A lone "-" leaves 0 digits and is refused; "-12" leaves 2 and passes.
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
    // Cannot overflow or fail: at most two digits are left, all checked above.
    std::from_chars(first, text.data() + text.size(), value);
    return text[0] == '-' ? -value : value;
}

bool answer_right(std::string_view written_x, std::string_view written_y, int x, int y) {
    return written_value(written_x) == x && written_value(written_y) == y;
}

Diagnosis diagnose(std::string_view written_x, std::string_view written_y, std::span<const PassPoint> points,
                   std::size_t at) {
    // Not range-checked: at must be below points.size().
    const PassPoint p = points[at];
    const auto wx = written_value(written_x);
    const auto wy = written_value(written_y);
    if (!wx || !wy) return {Mistake::blank};
    const PassPoint w{*wx, *wy};
    if (w == p) return {Mistake::none};
    // For (3, -3) written as (-3, 3), this test wins over signs.
    if (p.x != p.y && w == PassPoint{p.y, p.x}) return {Mistake::swapped};
    if (p.x != 0 && w == PassPoint{-p.x, p.y}) return {Mistake::sign_x};
    if (p.y != 0 && w == PassPoint{p.x, -p.y}) return {Mistake::sign_y};
    if (p.x != 0 && p.y != 0 && w == PassPoint{-p.x, -p.y}) return {Mistake::signs};
    for (std::size_t i = 0; i < points.size(); ++i)
        if (i != at && points[i] == w) return {Mistake::other_point, static_cast<int>(i)};
    // The distances are summed, so (3, 5) for (2, 5) is one step, but (3, 6) gives 2 and falls to
    // other.
    if (std::abs(w.x - p.x) + std::abs(w.y - p.y) == 1) return {Mistake::one_step};
    return {Mistake::other};
}

}  // namespace souradnice
