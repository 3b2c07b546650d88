#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "drill_run.h"
#include "core/cp852.h"

namespace souradnice {
namespace {

using testing::DrillRun;
using testing::glyph_colours;

struct Point {
    int x, y;
    friend bool operator==(const Point&, const Point&) = default;
};

// The generator worked out by hand: 24-bit state, seeded by replacing its
// upper 16 bits with the xor of the top two 16-bit words of the clock value
// as a double, then state = state * FD43FD + C39EC3 mod 2^24 per value.
struct Generator {
    std::uint32_t state = 0x050000;

    void seed(float clock) {
        const auto bits = std::bit_cast<std::uint64_t>(static_cast<double>(clock));
        const std::uint32_t w = ((bits >> 48) ^ (bits >> 32)) & 0xFFFF;
        state = (w << 8) | (state & 0xFF);
    }
    // floor(unit * n) for unit = state / 2^24, in exact integers.
    int next(int n) {
        state = static_cast<std::uint32_t>((std::uint64_t{state} * 0xFD43FD + 0xC39EC3) & 0xFFFFFF);
        return static_cast<int>((std::uint64_t{state} * static_cast<std::uint64_t>(n)) >> 24);
    }
    // Which ways of drawing again a pass took.
    struct Redraws {
        bool again = false;  // a point drawn again fell on a taken place once more
        bool last = false;   // the tenth point was drawn again
    };
    // The ten points as drawn; with apart, a point on the place of an
    // earlier one is drawn again from the values that follow the twenty,
    // and the state goes on from the twentieth all the same.
    std::vector<Point> pass(float clock, bool apart = true, Redraws* seen = nullptr) {
        seed(clock);
        std::vector<Point> points;
        for (int i = 0; i < 10; ++i) {
            const int x = next(23) - 11;
            const int y = next(17) - 8;
            points.push_back({x, y});
        }
        if (!apart) return points;
        Generator more = *this;
        Redraws redraws;
        for (auto p = points.begin() + 1; p != points.end(); ++p)
            for (int draws = 0; std::find(points.begin(), p, *p) != p; ++draws) {
                redraws.again |= draws > 0;
                redraws.last |= p + 1 == points.end();
                p->x = more.next(23) - 11;
                p->y = more.next(17) - 8;
            }
        if (seen) *seen = redraws;
        return points;
    }
};

std::string shown(int v) { return (v < 0 ? "-" : " ") + std::to_string(v < 0 ? -v : v); }

std::string result_line(int i, Point p) {
    return std::string(1, static_cast<char>('A' + i)) + "[" + shown(p.x) + ";" + shown(p.y) + "]";
}

const TimeOfDay noon_and_a_half{12, 0, 0, 50};  // 43200.5 seconds

// The i-th letter stands left of its cross in the point's own row, in
// colour 13; later guide lines may cross it but only add pixels.
::testing::AssertionResult letter_shown(const Screen& screen, int i, Point p) {
    const int row = 13 - p.y;
    const int column = 40 + 3 * p.x;
    const Glyph shown_bits = cell_bits(screen, row, column);
    const Glyph& letter = glyph_set[static_cast<std::size_t>('A' + i)];
    for (std::size_t k = 0; k < letter.size(); ++k)
        if ((shown_bits[k] & letter[k]) != letter[k])
            return ::testing::AssertionFailure() << char('A' + i) << " is not whole at row " << row
                                                 << ", column " << column;
    if (!glyph_colours(screen, row, column, 1).contains(13))
        return ::testing::AssertionFailure() << char('A' + i) << " is not in colour 13";
    return ::testing::AssertionSuccess();
}

TEST(Reading, TheModelAgreesWithTheKnownFirstDraw) {
    // Seeding 43200.5 from the start state gives state 58F500; the next value
    // puts the first x at 7.
    Generator g;
    g.seed(43200.5f);
    EXPECT_EQ(g.state, 0x58F500u);
    EXPECT_EQ(g.next(23) - 11, 7);
}

TEST(Reading, TenLetteredPointsFromTheClock) {
    const std::vector<Point> points = Generator{}.pass(43200.5f);
    const DrillRun run("2", noon_and_a_half);
    ASSERT_FALSE(run.ended);
    for (int i = 0; i < 10; ++i) {
        const Point p = points[static_cast<std::size_t>(i)];
        const int px = 324 + 24 * p.x;
        const int py = 175 - 14 * p.y;
        // The guide lines start at the point, unless it lies on an axis or
        // in an axis number's cells, which they leave out.
        const bool no_guide = p.x == 0 || p.y == 0 || testing::in_axis_number(true, px, py);
        EXPECT_EQ(run.screen().pixel(px + 2, py + 2), 13) << i;
        EXPECT_EQ(run.screen().pixel(px, py), no_guide ? 13 : 7) << i;
        EXPECT_TRUE(letter_shown(run.screen(), i, p)) << i;
    }
    const std::string request =
        cp852("ZAPIŠ SI SOUŘADNICE VYZNAČENÝCH BODŮ A PRO KONTROLU SOUŘADNIC ZMÁČKNI COKOLIV !");
    EXPECT_EQ(request.size(), 79u);
    EXPECT_EQ(run.trimmed(23), request);
    EXPECT_EQ(glyph_colours(run.screen(), 23, 1, 80), std::set<Color>{2});
}

TEST(Reading, AnyKeyListsTheResults) {
    const std::vector<Point> points = Generator{}.pass(43200.5f);
    for (const char* key : {"x", "{Enter}", "{Up}", "{F1}", " "}) {
        const DrillRun run(std::string("2") + key, noon_and_a_half);
        EXPECT_EQ(run.text(1, 1, 8), cp852("VÝSLEDKY")) << key;
        EXPECT_EQ(glyph_colours(run.screen(), 1, 1, 8), std::set<Color>{13}) << key;
        for (int i = 0; i < 10; ++i) {
            const std::string line = result_line(i, points[static_cast<std::size_t>(i)]);
            EXPECT_EQ(run.text(i + 2, 1, line.size()), line) << key << " row " << i + 2;
            EXPECT_EQ(glyph_colours(run.screen(), i + 2, 1, int(line.size())),
                      std::set<Color>{2});
        }
        // The 79-wide blanking leaves nothing of the request behind.
        EXPECT_EQ(run.trimmed(23), cp852("URČOVAT SOUŘADNICE ZNOVU ? A/N")) << key;
        EXPECT_EQ(glyph_colours(run.screen(), 23, 1, 80), std::set<Color>{13}) << key;
    }
}

TEST(Reading, ASecondPassFromTheSameClockDrawsOtherPoints) {
    Generator g;
    const std::vector<Point> first = g.pass(43200.5f);
    const std::vector<Point> second = g.pass(43200.5f);
    ASSERT_NE(first, second);  // the low 8 bits carried over differ

    const DrillRun run("2xax", noon_and_a_half);
    for (int i = 0; i < 10; ++i) {
        const std::string line = result_line(i, second[static_cast<std::size_t>(i)]);
        EXPECT_EQ(run.text(i + 2, 1, line.size()), line) << "row " << i + 2;
    }
    // Only ten: no K, and row 12 holds no result line.
    EXPECT_NE(cell_char(run.screen(), 12, 1), 'K');
}

// Passes of class codes with and without two points drawn on one place:
// each shows ten letters at ten different places and lists them, and a pass
// whose twenty draws give ten places keeps them, also after a pass that had
// to draw again. Among them a point drawn again onto a taken place, which
// must be drawn once more, and the tenth point drawn again.
TEST(Reading, TheTenPointsOfAPassStandAtTenPlaces) {
    const struct {
        TimeOfDay code;
        int pass;
        bool collision;  // the twenty draws give two points one place
        Generator::Redraws redraws;
    } cases[] = {
        {{8, 15, 30, 25}, 1, false, {}}, {{8, 15, 30, 25}, 2, false, {}},
        {{8, 15, 30, 25}, 3, true, {}},  // B and C at [-4;-4]
        {{8, 53, 13, 0}, 1, true, {}},   {{8, 53, 13, 0}, 2, false, {}},
        {{7, 2, 44, 0}, 1, true, {}},    {{7, 2, 44, 0}, 2, false, {}},
        {{8, 6, 8, 0}, 1, true, {.again = true}},  // I on C's [-1; 8], then on a taken place
        {{8, 0, 53, 0}, 1, true, {.last = true}},  // J on C's [-7; 5]
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.code.hours) << ":" << int(c.code.minutes) << ":"
                                        << int(c.code.seconds) << "." << int(c.code.hundredths)
                                        << " pass " << c.pass);
        const float clock = static_cast<float>(
            ((c.code.hours * 60 + c.code.minutes) * 60 + c.code.seconds) + c.code.hundredths / 100.0);
        Generator g, plain;
        std::vector<Point> points, drawn;
        Generator::Redraws redraws;
        for (int k = 1; k <= c.pass; ++k) {
            points = g.pass(clock, true, &redraws);
            drawn = plain.pass(clock, false);
        }
        ASSERT_EQ(redraws.again, c.redraws.again);
        ASSERT_EQ(redraws.last, c.redraws.last);
        std::vector<Point> sorted = drawn;
        std::sort(sorted.begin(), sorted.end(), [](Point a, Point b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
        ASSERT_EQ(std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end(), c.collision);
        if (!c.collision) {
            EXPECT_EQ(points, drawn);
        }

        std::string keys = "2";
        for (int k = 2; k <= c.pass; ++k) keys += "xa";
        const DrillRun plane(keys, c.code);
        const DrillRun results(keys + "x", c.code);
        std::vector<Point> listed;
        for (int i = 0; i < 10; ++i) {
            const Point p = points[static_cast<std::size_t>(i)];
            EXPECT_EQ(std::count(points.begin(), points.end(), p), 1) << char('A' + i);
            EXPECT_TRUE(letter_shown(plane.screen(), i, p));
            const std::string line = result_line(i, p);
            EXPECT_EQ(results.text(i + 2, 1, line.size()), line) << "row " << i + 2;
        }
    }
}

TEST(Reading, TheRepeatQuestionIgnoresOtherKeys) {
    const DrillRun asked("2x", noon_and_a_half);
    const DrillRun ignored("2xyj5{Enter}{Esc}{Down}", noon_and_a_half);
    EXPECT_EQ(ignored.screen(), asked.screen());
    // a starts a new pass: a fresh plane waiting for any key.
    const DrillRun again("2xa", noon_and_a_half);
    EXPECT_EQ(again.text(1, 1, 8), std::string(8, ' '));
    EXPECT_EQ(again.text(23, 1, 6), cp852("ZAPIŠ "));
}

}  // namespace
}  // namespace souradnice
