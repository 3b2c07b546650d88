/*
 * Checks draw_line pixel by pixel against sets of points worked out independently. A typical case
 * draws on a fresh Harness in graphics mode, reads back the lit pixels in row-major order and
 * compares them with an expected list that sorted has put in the same order. Cases that need a
 * chosen colour, a prefilled screen or a thrown error drive the Harness directly instead of going
 * through drawn. Together they cover stepping, rounding of ends, direction, colour, clipping and
 * errors.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "support/harness.h"

namespace souradnice {
namespace {

using testing::Harness;
using Pixels = std::vector<std::pair<int, int>>;

// Every pixel that is not colour 0, in row-major order.
Pixels lit(const Screen& screen) {
    Pixels out;
    for (int y = 0; y < Screen::height; ++y)
        for (int x = 0; x < Screen::width; ++x)
            if (screen.pixel(x, y) != 0) out.emplace_back(x, y);
    return out;
}

// Orders by row, then column, to match the scan in lit. Duplicates are kept, so an expected list
// that names a pixel twice cannot equal a scan that reports it once.
Pixels sorted(Pixels p) {
    std::sort(p.begin(), p.end(), [](auto a, auto b) {
        return std::pair(a.second, a.first) < std::pair(b.second, b.first);
    });
    return p;
}

// The harness is new on every call, so no pixels carry over between lines. Colour 15 matters only
// in being non-zero, which is what lit looks for.
Pixels drawn(PixelPoint from, PixelPoint to) {
    Harness h;
    h.in_graphics_mode();
    draw_line(h.s, from, to, 15);
    return lit(h.s.screen);
}

TEST(DrawLine, ShallowAndSteepExamplesStepAtAQuarterPixel) {
    // Entry k is floor((12*k + 30) / 40), the closed form for a 10 by 3 line: k = 1 gives 42/40 =
    // 1, k = 5 gives 90/40 = 2 and k = 8 gives 126/40 = 3.
    const std::vector<int> minor = {0, 1, 1, 1, 1, 2, 2, 2, 3, 3, 3};
    Pixels shallow, steep;
    for (int k = 0; k <= 10; ++k) {
        shallow.emplace_back(k, minor[k]);
        steep.emplace_back(minor[k], k);
    }
    EXPECT_EQ(drawn({0, 0}, {10, 3}), sorted(shallow));
    EXPECT_EQ(drawn({0, 0}, {3, 10}), sorted(steep));
}

// The stepping agrees with the closed form ya + s*floor((4*DY*k + 3*DX) / (4*DX))
// (and its steep counterpart) for every direction in a 21x41 fan.
TEST(DrawLine, MatchesClosedFormInEveryDirection) {
    // The fan spans columns 300 to 320 and rows 150 to 190, well inside the screen, so clipping
    // plays no part here.
    const int x0 = 300, y0 = 170;
    for (int dx = 0; dx <= 20; ++dx) {
        for (int dyy = -20; dyy <= 20; ++dyy) {
            const int dy = std::abs(dyy);
            const int s = dyy >= 0 ? 1 : -1;
            Pixels expected;
            // Vertical lines are taken apart because the single point dx = dy = 0 would otherwise
            // divide by zero in the last branch.
            if (dx == 0) {
                for (int k = 0; k <= dy; ++k) expected.emplace_back(x0, y0 + s * k);
            } else if (dy < dx) {
                // All terms in the quotient are non-negative, so integer division is a true floor.
                // The sign s is applied afterwards, which makes upward lines mirror images of
                // downward ones.
                for (int k = 0; k <= dx; ++k)
                    expected.emplace_back(x0 + k, y0 + s * ((4 * dy * k + 3 * dx) / (4 * dx)));
            } else {
                // Equal extents land here too: with dx = dy = d the quotient is (4*d*k + 3*d) /
                // (4*d) = k, an exact diagonal.
                for (int k = 0; k <= dy; ++k)
                    expected.emplace_back(x0 + (4 * dx * k + 3 * dy) / (4 * dy), y0 + s * k);
            }
            const PixelPoint a{float(x0), float(y0)};
            const PixelPoint b{float(x0 + dx), float(y0 + dyy)};
            ASSERT_EQ(drawn(a, b), sorted(expected)) << "dx " << dx << " dy " << dyy;
        }
    }
}

TEST(DrawLine, CrossStrokesAreExactDiagonalsFromHalfEvenEnds) {
    struct Case {
        float px;
        int first_column;
    };
    // 318.5 rounds to 318 but 319.5 to 320: the cross shifts by two pixels.
    for (const Case c : {Case{320.5f, 318}, Case{321.5f, 320}}) {
        const float py = 175.0f;
        Harness h;
        h.in_graphics_mode();
        draw_line(h.s, {c.px - 2, py - 2}, {c.px + 2, py + 2}, 15);
        Pixels down;
        for (int k = 0; k < 5; ++k) down.emplace_back(c.first_column + k, 173 + k);
        EXPECT_EQ(lit(h.s.screen), sorted(down)) << c.px;

        // The rising stroke gets its own screen, so the pixels of the falling one cannot mix with
        // it.
        Harness g;
        g.in_graphics_mode();
        draw_line(g.s, {c.px - 2, py + 2}, {c.px + 2, py - 2}, 15);
        Pixels up;
        for (int k = 0; k < 5; ++k) up.emplace_back(c.first_column + k, 177 - k);
        EXPECT_EQ(lit(g.s.screen), sorted(up)) << c.px;
    }
}

TEST(DrawLine, EndsRoundingToOnePixelSetThatPixel) {
    // 10.5 and 9.5 both round to 10.
    EXPECT_EQ(drawn({10.5f, 20.0f}, {9.5f, 20.4f}), (Pixels{{10, 20}}));
}

TEST(DrawLine, SwappedEndsSetTheSamePixels) {
    const std::vector<std::pair<PixelPoint, PixelPoint>> lines = {
        {{40, 175}, {600, 175}},     {{320, 36}, {320, 294}},   {{0, 0}, {639, 349}},
        {{639, 0}, {0, 349}},        {{10, 3}, {0, 0}},         {{3, 10}, {0, 0}},
        {{100.5f, 7.5f}, {37, 200}}, {{320.5f, 175}, {64, 36.5f}}, {{5, 5}, {6, 300}},
    };
    for (const auto& [a, b] : lines) {
        const Pixels forward = drawn(a, b);
        // Two empty results would compare equal, so this keeps the swap check from passing when
        // nothing is drawn.
        EXPECT_FALSE(forward.empty());
        EXPECT_EQ(drawn(b, a), forward) << a.x << "," << a.y << " - " << b.x << "," << b.y;
    }
}

TEST(DrawLine, ColourRules) {
    struct Case {
        std::int16_t color;
        Color shown;
    };
    // -1 is the current foreground; otherwise the low byte, 16..255 as 15.
    const Case cases[] = {{-1, 12}, {20, 15}, {256, 0}, {7, 7}, {0x105, 5}, {-2, 15}, {255, 15}};
    for (const Case c : cases) {
        Harness h;
        h.in_graphics_mode();
        set_color(h.s, 12);
        // A background of 9 makes a line in colour 0 countable, which lit could not see. No case
        // draws in 9, so the line always stands out from the fill.
        h.s.screen.fill(9);
        draw_line(h.s, {10, 10}, {19, 10}, c.color);
        EXPECT_EQ(h.count(c.shown, 10, 10, 19, 10), 10) << c.color;
        // Nothing outside the line changes.
        EXPECT_EQ(h.count(9), Screen::width * Screen::height - (c.shown == 9 ? 0 : 10)) << c.color;
        // An explicit colour applies to that one line and must not replace the current foreground.
        EXPECT_EQ(h.s.foreground, 12);
    }
}

TEST(DrawLine, ClipsToTheScreen) {
    struct Case {
        PixelPoint from, to;
        Pixels expected;
    };
    // Builds the n points at(0) to at(n - 1) and sorts them, so a case can describe its visible
    // run in whichever direction is simplest.
    auto run = [](int n, auto at) {
        Pixels p;
        for (int k = 0; k < n; ++k) p.push_back(at(k));
        return sorted(p);
    };
    // The right and bottom edges round the same way: (640, 10) to (638, 11) meets column 639 at
    // row 10.5, giving 11, and (20, 350) to (21, 348) meets row 349 at column 20.5, giving 21.
    const Case cases[] = {
        {{-10, 100}, {10, 100}, run(11, [](int k) { return std::pair(k, 100); })},
        {{-10, -10}, {-1, 400}, {}},
        {{630, 0}, {650, 20}, run(10, [](int k) { return std::pair(630 + k, k); })},
        {{650, 20}, {630, 0}, run(10, [](int k) { return std::pair(630 + k, k); })},
        // The cut's half rounds away from zero: (-1, 0) becomes (0, 1).
        {{-1, 0}, {1, 1}, {{0, 1}, {1, 1}}},
        // So does a negative half: (-1, 10) towards (1, 9) is cut at (0, 9),
        // (10, -1) towards (9, 1) at (9, 0); the signs of both factors count.
        {{-1, 10}, {1, 9}, {{0, 9}, {1, 9}}},
        {{10, -1}, {9, 1}, {{9, 0}, {9, 1}}},
        {{640, 10}, {638, 11}, {{638, 11}, {639, 11}}},
        {{20, 350}, {21, 348}, {{21, 348}, {21, 349}}},
        // Ends far apart: the cut must not overflow 16 bits.
        {{-30000, 175}, {30000, 175}, run(640, [](int k) { return std::pair(k, 175); })},
        {{-32768, -32768}, {32767, 32767}, run(350, [](int k) { return std::pair(k, k); })},
        // x + y = -1 passes the corner (0, 0) by one pixel.
        {{32767, -32768}, {-32768, 32767}, {}},
        {{32767, -32128}, {-32128, 32767}, run(350, [](int k) { return std::pair(639 - k, k); })},
        // Only the low 16 bits of a rounded end count: 65541 is column 5.
        {{65541, 10}, {65551, 10}, run(11, [](int k) { return std::pair(5 + k, 10); })},
        {{100000, 10}, {100010, 10}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drawn(c.from, c.to), c.expected)
            << c.from.x << "," << c.from.y << " - " << c.to.x << "," << c.to.y;
}

TEST(DrawLine, BeforeGraphicsModeIsIllegalFunctionCall) {
    Harness h;
    try {
        draw_line(h.s, {0, 0}, {10, 10}, 15);
        FAIL() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.message, illegal_function_call);
    }
    // The error must leave the screen untouched.
    EXPECT_EQ(h.count(0), Screen::width * Screen::height);
}

TEST(DrawLine, EndOutside32BitsIsOverflow) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // 2147483648 is 2^31, the first value too large, and -2147483904 is the next single below
    // -2^31, as singles there are 256 apart.
    for (const float bad : {1e10f, -1e10f, 2147483648.0f, -2147483904.0f, nan, inf}) {
        // The bad value takes each coordinate's place in turn while the others stay on screen.
        for (int which = 0; which < 4; ++which) {
            Harness h;
            h.in_graphics_mode();
            float v[4] = {10, 10, 20, 20};
            v[which] = bad;
            try {
                draw_line(h.s, {v[0], v[1]}, {v[2], v[3]}, 15);
                ADD_FAILURE() << bad << " at " << which << ": no error";
            } catch (const RuntimeError& e) {
                EXPECT_EQ(e.message, overflow);
            }
            // Even a bad last coordinate must be caught before the first pixel is set.
            EXPECT_EQ(h.count(0), Screen::width * Screen::height);
        }
    }
    // The extremes of 32 bits are no error: -2^31 keeps the low bits 0 and
    // the largest single below 2^31 keeps 0xFF80, that is -128.
    Harness h;
    h.in_graphics_mode();
    EXPECT_NO_THROW(draw_line(h.s, {-2147483648.0f, 5}, {2147483520.0f, 5}, 15));
    // The reduced line runs along row 5 from column 0 to column -128, so only its first pixel is
    // on screen.
    EXPECT_EQ(lit(h.s.screen), (Pixels{{0, 5}}));
}

}  // namespace
}  // namespace souradnice
