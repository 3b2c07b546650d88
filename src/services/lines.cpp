#include "services/lines.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "services/errors.h"

namespace souradnice {

namespace {

constexpr int left_edge = 0;
constexpr int right_edge = Screen::width - 1;
constexpr int top_edge = 0;
constexpr int bottom_edge = Screen::height - 1;

enum Outcode : unsigned {
    left_of = 1,
    right_of = 2,
    above = 4,
    below = 8,
};

struct Position {
    std::int16_t x;
    std::int16_t y;
};

Color line_color(const Services& s, std::int16_t color) {
    if (color == -1) return s.foreground;
    // Only the low byte counts, and the palette ends at 15.
    const unsigned low = static_cast<std::uint16_t>(color) & 0xFFu;
    return static_cast<Color>(low > 15 ? 15 : low);
}

// Nearest integer, halves to even, in 32 bits; then only the low 16 bits
// are kept as a signed value, so 100000 lands at -31072.
std::int16_t pixel_coordinate(float v) {
    const double value = v;
    if (!std::isfinite(value)) raise_runtime_error(overflow, "draw_line");
    const double nearest = value - std::remainder(value, 1.0);
    if (nearest < -2147483648.0 || nearest > 2147483647.0) raise_runtime_error(overflow, "draw_line");
    const auto wide = static_cast<std::int32_t>(nearest);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(wide)));
}

Position pixel_position(PixelPoint p) { return {pixel_coordinate(p.x), pixel_coordinate(p.y)}; }

unsigned outcode(Position p) {
    unsigned code = 0;
    if (p.x < left_edge) code |= left_of;
    if (p.x > right_edge) code |= right_of;
    if (p.y < top_edge) code |= above;
    if (p.y > bottom_edge) code |= below;
    return code;
}

// num / den rounded to the nearest integer, halves away from zero.
std::int64_t divide_rounded(std::int64_t num, std::int64_t den) {
    std::int64_t q = num / den;
    const std::int64_t r = num % den;
    if (2 * std::llabs(r) >= std::llabs(den)) q += ((num < 0) == (den < 0)) ? 1 : -1;
    return q;
}

// The cut is worked out in 64 bits, so it is exact however far apart the
// ends are. The exact crossing lies between P and Q and both are whole
// numbers, so the rounded one does too: P stays inside 16 bits, never
// regains a bit it lost, and at most four passes are needed.
Position onto_vertical_edge(Position p, Position q, int e) {
    const std::int64_t r = divide_rounded(std::int64_t{q.y - p.y} * (e - p.x), q.x - p.x);
    return {static_cast<std::int16_t>(e), static_cast<std::int16_t>(p.y + r)};
}

Position onto_horizontal_edge(Position p, Position q, int e) {
    const std::int64_t r = divide_rounded(std::int64_t{q.x - p.x} * (e - p.y), q.y - p.y);
    return {static_cast<std::int16_t>(p.x + r), static_cast<std::int16_t>(e)};
}

// Cohen-Sutherland on whole pixels. False when nothing of the line is visible.
bool clip(Position& p, Position& q) {
    unsigned code_p = outcode(p);
    unsigned code_q = outcode(q);
    while (code_p != 0 || code_q != 0) {
        if ((code_p & code_q) != 0) return false;
        // The end that lies outside is always moved first.
        if (code_p == 0) {
            std::swap(p, q);
            std::swap(code_p, code_q);
        }
        if (code_p & left_of)
            p = onto_vertical_edge(p, q, left_edge);
        else if (code_p & right_of)
            p = onto_vertical_edge(p, q, right_edge);
        else if (code_p & above)
            p = onto_horizontal_edge(p, q, top_edge);
        else
            p = onto_horizontal_edge(p, q, bottom_edge);
        code_p = outcode(p);
    }
    return true;
}

// The one place a line changes the Screen.
void plot(Screen& screen, int x, int y, Color c) { screen.set_pixel(x, y, c); }

// Both ends lie on the screen. The minor coordinate steps once the ideal
// line is a quarter pixel beyond the current row or column, not a half.
void step_pixels(Screen& screen, Position p, Position q, Color c) {
    if (q.x < p.x) std::swap(p, q);
    const int xa = p.x;
    const int ya = p.y;
    const int dx = q.x - p.x;
    const int dy = std::abs(q.y - p.y);
    const int s = q.y >= p.y ? 1 : -1;

    if (dx == 0) {
        for (int k = 0; k <= dy; ++k) plot(screen, xa, ya + s * k, c);
    } else if (dy < dx) {
        int y = ya;
        int e = 4 * dy - dx;
        for (int x = xa; x <= xa + dx; ++x) {
            plot(screen, x, y, c);
            if (e >= 0) {
                y += s;
                e += 4 * (dy - dx);
            } else {
                e += 4 * dy;
            }
        }
    } else {
        int x = xa;
        int e = 4 * dx - dy;
        for (int k = 0; k <= dy; ++k) {
            plot(screen, x, ya + s * k, c);
            if (e >= 0) {
                ++x;
                e += 4 * (dx - dy);
            } else {
                e += 4 * dx;
            }
        }
    }
}

}  // namespace

void draw_line(Services& s, PixelPoint from, PixelPoint to, std::int16_t color) {
    if (!s.graphics_mode) raise_runtime_error(illegal_function_call, "draw_line");
    const Color c = line_color(s, color);
    Position p = pixel_position(from);
    Position q = pixel_position(to);
    if (!clip(p, q)) return;
    step_pixels(s.screen, p, q, c);
}

}  // namespace souradnice
