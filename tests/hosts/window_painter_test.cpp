#include "hosts/window_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/palette.h"
#include "drill/drill.h"
#include "hosts/script_host.h"
#include "services/services.h"

namespace souradnice {
namespace {

TEST(Letterbox, CentredFourThreeRectangles) {
    struct Case {
        Size window;
        Rect expected;
    };
    const Case cases[] = {
        {{1280, 960}, {0, 0, 1280, 960}},
        {{1000, 500}, {167, 0, 666, 500}},  // bars left and right
        {{700, 900}, {0, 187, 700, 525}},   // above and below
        {{1600, 1200}, {0, 0, 1600, 1200}},
        {{1920, 1080}, {240, 0, 1440, 1080}},
        {{641, 481}, {0, 0, 641, 480}},
    };
    for (const Case& c : cases) {
        const Rect got = letterbox(c.window);
        EXPECT_EQ(got, c.expected) << c.window.width << "x" << c.window.height << ": " << got.x << ","
                                   << got.y << " " << got.width << "x" << got.height;
    }
}

// At every size, the picture is as near 4:3 as whole pixels come and
// centred, and it and the four bars cover the window once.
TEST(Letterbox, PictureAndBarsTileEveryWindow) {
    for (int w = 1; w <= 400; w += 7) {
        for (int h = 1; h <= 400; h += 3) {
            const Size window{w, h};
            const Rect p = letterbox(window);
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
            ASSERT_TRUE(p.width == w || p.height == h);
            ASSERT_LE(p.width, w);
            ASSERT_LE(p.height, h);
            ASSERT_LT(std::abs(3 * p.width - 4 * p.height), 4);
            ASSERT_LE(std::abs((w - p.width) - 2 * p.x), 1);
            ASSERT_LE(std::abs((h - p.height) - 2 * p.y), 1);
            std::vector<int> covered(static_cast<std::size_t>(w * h));
            auto cover = [&](const Rect& r) {
                for (int y = r.y; y < r.y + r.height; ++y)
                    for (int x = r.x; x < r.x + r.width; ++x) ++covered[static_cast<std::size_t>(y * w + x)];
            };
            cover(p);
            for (const Rect& bar : letterbox_bars(window, p)) {
                ASSERT_GE(bar.width, 0);
                ASSERT_GE(bar.height, 0);
                cover(bar);
            }
            for (int n : covered) ASSERT_EQ(n, 1);
        }
    }
}

// A window's pixels with a margin of padding right of each row, which no
// painting may touch.
struct Window {
    static constexpr std::uint32_t padding = 0xDEADBEEF;
    Size size;
    int pitch;
    std::vector<std::uint32_t> pixels;
    explicit Window(Size s) : size(s), pitch(s.width + 3), pixels(static_cast<std::size_t>(pitch * s.height), padding) {}
    WindowPixels view() { return {pixels.data(), pitch, size}; }
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * pitch + x)]; }
};

// Colour c shows as 100 + c, so that black is no zero left by chance.
WindowColours test_colours() {
    WindowColours colours{};
    for (std::size_t c = 0; c < colours.size(); ++c) colours[c] = static_cast<std::uint32_t>(100 + c);
    return colours;
}

// Columns x, rows y of a Screen in colour 15, the rest black.
std::unique_ptr<Screen> stripes(std::initializer_list<int> columns, std::initializer_list<int> rows) {
    auto screen = std::make_unique<Screen>();
    for (int x : columns)
        for (int y = 0; y < Screen::height; ++y) screen->set_pixel(x, y, 15);
    for (int y : rows)
        for (int x = 0; x < Screen::width; ++x) screen->set_pixel(x, y, 15);
    return screen;
}

// The desktop's window sizes and (near 4:3, in whole device pixels) the page's each is painted letterboxed and whole.
// canvas sizes; each is painted letterboxed and whole. Those with fewer
// pixels than the Screen along an axis are averaged along it.
const Size painter_sizes[] = {{1280, 960}, {1920, 1080}, {1000, 500}, {700, 900}, {641, 481}, {333, 250},
                              {2560, 1440}, {960, 720}, {1400, 1050}, {1277, 958}, {1706, 1280}, {426, 320},
                              {640, 480},  {639, 479},  {548, 411}, {1000, 300}};

struct Painting {
    Size size;
    Placement placement;
    // As many picture pixels as Screen pixels or more, along both axes.
    bool sharp() const { return picture().width >= Screen::width && picture().height >= Screen::height; }
    std::string name() const {
        return std::to_string(size.width) + "x" + std::to_string(size.height) +
               (placement == Placement::whole ? " whole" : " letterboxed");
    }
    // Where the picture should stand.
    Rect picture() const {
        return placement == Placement::letterbox ? letterbox(size) : Rect{0, 0, size.width, size.height};
    }
};

std::vector<Painting> paintings() {
    std::vector<Painting> all;
    for (const Size size : painter_sizes)
        for (const Placement placement : {Placement::letterbox, Placement::whole}) all.push_back({size, placement});
    return all;
}

// Each Screen pixel column and row becomes a block of whole window pixels,
// as wide as the scale or one more, in order, and the bars are black
// (smaller pictures: AveragedBelowTheScreen...).
TEST(WindowPainter, SharpPixelsInOrderBetweenBlackBars) {
    for (const Painting& painting : paintings()) {
        if (!painting.sharp()) continue;
        SCOPED_TRACE(painting.name());
        const Size size = painting.size;
        const Rect p = painting.picture();
        for (const int stripe : {0, 1, 2, 100, 319, 320, 638, 639}) {
            Window window(size);
            WindowPainter painter(test_colours(), painting.placement);
            const auto screen = stripes({stripe}, {std::min(stripe, Screen::height - 1)});
            const auto changed = painter.paint(*screen, window.view(), true);
            ASSERT_EQ(changed, (std::vector<Rect>{{0, 0, size.width, size.height}}));
            // Where the stripe stands in the window, along its middle row.
            const int middle = p.y + p.height / 2;
            int first = -1, count = 0;
            for (int x = 0; x < size.width; ++x) {
                const std::uint32_t v = window.at(x, middle);
                const bool inside = x >= p.x && x < p.x + p.width;
                if (!inside) {
                    ASSERT_EQ(v, 100u) << "bar at x " << x;
                } else if (v == 115u) {
                    if (first < 0) first = x;
                    ASSERT_EQ(first + count, x) << "the stripe " << stripe << " is split";
                    ++count;
                } else {
                    ASSERT_EQ(v, 100u) << x;
                }
            }
            const int least = p.width / Screen::width;
            ASSERT_GE(count, least) << "stripe " << stripe;
            ASSERT_LE(count, least + 1) << "stripe " << stripe;
            if (count > 0) {  // its place: where the stripe's own middle goes
                const double centre = p.x + (stripe + 0.5) * p.width / Screen::width;
                ASSERT_LE(std::abs(first + count / 2.0 - centre), 1.0) << "stripe " << stripe;
            }
            for (int y = 0; y < size.height; ++y)
                for (int x = size.width; x < window.pitch; ++x) ASSERT_EQ(window.at(x, y), Window::padding);
        }
        // The same for rows, down the middle column.
        for (const int stripe : {0, 1, 174, 175, 348, 349}) {
            Window window(size);
            WindowPainter painter(test_colours(), painting.placement);
            const auto screen = stripes({}, {stripe});
            painter.paint(*screen, window.view(), true);
            const int middle = p.x + p.width / 2;
            int first = -1, count = 0;
            for (int y = 0; y < size.height; ++y) {
                if (window.at(middle, y) != 115u) continue;
                if (first < 0) first = y;
                ASSERT_EQ(first + count, y) << "the stripe " << stripe << " is split";
                ++count;
            }
            const int least = p.height / Screen::height;
            ASSERT_GE(count, least) << "row " << stripe;
            ASSERT_LE(count, least + 1) << "row " << stripe;
            if (count > 0) {
                const double centre = p.y + (stripe + 0.5) * p.height / Screen::height;
                ASSERT_LE(std::abs(first + count / 2.0 - centre), 1.0) << "row " << stripe;
            }
        }
    }
}

// At one and a half times, window column 1's centre lies on the edge of
// Screen columns 0 and 1: it shows column 1, so column 0 is one pixel wide
// and column 1 two.
TEST(WindowPainter, ACentreOnAnEdgeTakesTheLaterPixel) {
    Window window({960, 720});
    WindowPainter painter(test_colours());
    painter.paint(*stripes({1}, {}), window.view(), true);
    EXPECT_EQ(window.at(0, 300), 100u);
    EXPECT_EQ(window.at(1, 300), 115u);
    EXPECT_EQ(window.at(2, 300), 115u);
    EXPECT_EQ(window.at(3, 300), 100u);
}

bool in_any(const std::vector<Rect>& rects, int x, int y) {
    return std::any_of(rects.begin(), rects.end(), [&](const Rect& r) {
        return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
    });
}

// Each rect lies inside the picture.
void expect_inside(const std::vector<Rect>& rects, const Rect& p) {
    for (const Rect& r : rects) {
        EXPECT_FALSE(r.empty());
        EXPECT_GE(r.x, p.x);
        EXPECT_GE(r.y, p.y);
        EXPECT_LE(r.x + r.width, p.x + p.width);
        EXPECT_LE(r.y + r.height, p.y + p.height);
    }
}

// After the first painting only what shows the changes is painted and
// reported (for each run of changed rows, its columns from the first change
// to the last); the rest of the window is left alone, and what is painted
// is what a whole painting gives.
TEST(WindowPainter, OnlyChangedRowsAgain) {
    for (const Painting& painting : paintings()) {
        SCOPED_TRACE(painting.name());
        const Size size = painting.size;
        Window window(size);
        WindowPainter painter(test_colours(), painting.placement);
        auto screen = stripes({5, 600}, {20});
        painter.paint(*screen, window.view(), true);
        EXPECT_TRUE(painter.paint(*screen, window.view(), false).empty()) << "nothing changed";

        // Text row 10 (pixel rows 126..139) and two pixels of the last row
        // change (two, so that one shows even below 640 columns).
        for (int x = 0; x < Screen::width; x += 3) screen->set_pixel(x, 130, 4);
        screen->set_pixel(7, 349, 2);
        screen->set_pixel(8, 349, 2);
        const Rect p = painting.picture();
        Window fresh(size);
        WindowPainter{test_colours(), painting.placement}.paint(*screen, fresh.view(), true);
        // Marks every window pixel, to see which the second painting writes.
        const std::vector<std::uint32_t> before = window.pixels;
        for (std::uint32_t& v : window.pixels)
            if (v != Window::padding) v = 7;
        const auto changed = painter.paint(*screen, window.view(), false);
        ASSERT_EQ(changed.size(), 2u);
        expect_inside(changed, p);
        // The last row's two pixels: a rect as narrow as they show.
        EXPECT_LE(changed[1].width, 2 * p.width / Screen::width + 2);
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                const auto at = static_cast<std::size_t>(y * window.pitch + x);
                const bool inside = in_any(changed, x, y);
                if (fresh.pixels[at] != before[at]) {
                    ASSERT_TRUE(inside) << x << "," << y << " changed but was not reported";
                }
                ASSERT_EQ(window.at(x, y), inside ? fresh.at(x, y) : 7u) << x << "," << y;
            }
        }
    }
}

// Onto pixels taken as black (a canvas just sized or cleared), a painting
// writes and reports only what shows the Screen's pixels that are not
// black: the window rows showing Screen rows that are not, from the first
// such column to the last; they come out as in a whole painting, and the
// next painting goes on from there.
TEST(WindowPainter, OntoBlackOnlyTheRowsThatAreNot) {
    for (const Painting& painting : paintings()) {
        SCOPED_TRACE(painting.name());
        const Size size = painting.size;
        // Whole rows, and a piece of one as wide as a character (shown at every size).
        auto screen = stripes({}, {20, 130, 131, 349});
        for (int x = 100; x < 108; ++x) screen->set_pixel(x, 200, 4);
        Window fresh(size);
        WindowPainter{test_colours(), painting.placement}.paint(*screen, fresh.view(), true);

        Window window(size);
        WindowPainter painter(test_colours(), painting.placement);
        painter.take_as_black(size);
        const auto changed = painter.paint(*screen, window.view(), false);
        const Rect p = painting.picture();
        ASSERT_FALSE(changed.empty());
        expect_inside(changed, p);
        for (int y = 0; y < size.height; ++y) {
            const bool in_rect = std::any_of(changed.begin(), changed.end(),
                                             [&](const Rect& r) { return y >= r.y && y < r.y + r.height; });
            bool shows_colour = false;
            for (int x = 0; x < size.width; ++x) shows_colour = shows_colour || fresh.at(x, y) != 100u;
            ASSERT_EQ(in_rect, shows_colour) << "row " << y;
            for (int x = 0; x < size.width; ++x) {
                const bool inside = in_any(changed, x, y);
                if (fresh.at(x, y) != 100u) {
                    ASSERT_TRUE(inside) << x << "," << y;
                }
                ASSERT_EQ(window.at(x, y), inside ? fresh.at(x, y) : Window::padding) << x << "," << y;
            }
        }
        // The piece of row 200 is reported as narrow as it shows.
        const auto piece = std::find_if(changed.begin(), changed.end(), [&](const Rect& r) { return r.width < p.width; });
        ASSERT_NE(piece, changed.end());
        EXPECT_LE(piece->width, 8 * p.width / Screen::width + 2);
        EXPECT_TRUE(painter.paint(*screen, window.view(), false).empty()) << "nothing changed since";
        // Taken as black again (the canvas cleared), the same parts once more.
        painter.take_as_black(size);
        EXPECT_EQ(painter.paint(*screen, window.view(), false), changed);
        // And painted again whole while taken as black: all black.
        painter.take_as_black(size);
        Window again(size);
        EXPECT_EQ(painter.repaint(again.view()), (std::vector<Rect>{{0, 0, size.width, size.height}}));
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) ASSERT_EQ(again.at(x, y), 100u) << x << "," << y;
    }
}

// A key that changes the screen and one that puts it back: each time the
// window ends up as a whole painting of that screen would.
TEST(WindowPainter, BackAndForthBetweenTwoScreens) {
    const auto first = stripes({3}, {100});
    const auto second = stripes({3, 400}, {100, 101});
    Window window({1000, 750});
    WindowPainter painter(test_colours());
    painter.paint(*first, window.view(), true);
    for (const Screen* screen : {second.get(), first.get(), second.get(), first.get()}) {
        EXPECT_FALSE(painter.paint(*screen, window.view(), false).empty());
        Window fresh({1000, 750});
        WindowPainter{test_colours()}.paint(*screen, fresh.view(), true);
        ASSERT_EQ(window.pixels, fresh.pixels) << (screen == first.get() ? "back" : "forth");
    }
}

TEST(WindowPainter, AnotherSizeOrEverythingPaintsTheWholeWindow) {
    WindowPainter painter(test_colours());
    const auto screen = stripes({10}, {10});
    Window small({800, 600});
    painter.paint(*screen, small.view(), true);
    Window large({1200, 900});
    EXPECT_EQ(painter.paint(*screen, large.view(), false), (std::vector<Rect>{{0, 0, 1200, 900}}));
    Window fresh({1200, 900});
    WindowPainter{test_colours()}.paint(*screen, fresh.view(), true);
    EXPECT_EQ(large.pixels, fresh.pixels);
    Window again({1200, 900});
    EXPECT_EQ(painter.repaint(again.view()), (std::vector<Rect>{{0, 0, 1200, 900}}));
    EXPECT_EQ(again.pixels, fresh.pixels);
}

WindowColours palette_colours() {
    WindowColours colours{};
    for (Color c = 0; c < 16; ++c) colours[c] = palette_argb(c);
    return colours;
}

// The drill's Screen after these keys.
std::unique_ptr<Screen> drill_screen(std::string_view keys) {
    std::vector<KeyEvent> events;
    for (unsigned char c : keys) events.push_back(KeyEvent::character(c));
    ScriptHost host(events);
    auto services = std::make_unique<Services>(host);
    try {
        run_program(*services, run_drill);
    } catch (const KeysExhausted&) {
    }
    return std::make_unique<Screen>(services->screen);
}

// The largest difference of one byte (one channel) of two pixels.
int difference(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8)
        most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return most;
}

// The picture pixels along an axis (n of them for s Screen pixels) that
// overlap Screen pixel j: [first, end).
struct Span {
    int first;
    int end;
};
Span covering(int j, int s, int n) {
    return {j * n / s, std::min(n, ((j + 1) * n + s - 1) / s)};
}

// Where the picture has fewer pixels than the Screen (the widths of small
// tablets and narrow windows; at 320 the rows are fewer too).
const Size small_sizes[] = {{320, 240}, {480, 360}, {516, 387}, {548, 411}, {600, 450}, {639, 479}};

// Every Screen pixel that has a neighbour of another colour (a stroke, or
// the ground beside one) shows: put that neighbour's colour in its place
// and some window pixel over it changes. By at least what averaging owes
// it: on an averaged axis a Screen pixel lies at least half inside one
// picture pixel, whose n/s it then makes, so at least n/(2s) of the
// colours' difference per averaged axis (the palette's colours differ by
// 85 of 255 or more in some byte: 30 or more at 467 columns and wider,
// where only columns are averaged), less two for rounding. Screen pixels
// three apart are changed at once: no picture pixel covers two of them.
TEST(WindowPainter, AveragedBelowTheScreenEveryPixelShows) {
    const WindowColours colours = palette_colours();
    const std::unique_ptr<Screen> screens[] = {drill_screen("2"), drill_screen("2x"),
                                               drill_screen("13\r-5\rA-7\r2\rA0\r0\rA")};
    for (const Size size : small_sizes) {
        const Rect p = letterbox(size);
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const double share_x = p.width < Screen::width ? p.width / (2.0 * Screen::width) : 1.0;
        const double share_y = p.height < Screen::height ? p.height / (2.0 * Screen::height) : 1.0;
        for (const auto& screen : screens) {
            Window before(size);
            WindowPainter{colours}.paint(*screen, before.view(), true);
            for (int y = 0; y < size.height; ++y) {
                for (int x = 0; x < size.width; ++x) {
                    if (x < p.x || x >= p.x + p.width || y < p.y || y >= p.y + p.height) {
                        ASSERT_EQ(before.at(x, y), colours[0]) << "bar at " << x << "," << y;
                    }
                }
                for (int x = size.width; x < before.pitch; ++x) ASSERT_EQ(before.at(x, y), Window::padding);
            }
            int stroke_pixels = 0;
            for (int oy = 0; oy < 3; ++oy) {
                for (int ox = 0; ox < 3; ++ox) {
                    Screen changed = *screen;
                    std::vector<std::pair<int, int>> moved;  // (x, y) of the pixels given another colour
                    for (int y = oy; y < Screen::height; y += 3) {
                        for (int x = ox; x < Screen::width; x += 3) {
                            const Color c = screen->pixel(x, y);
                            for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
                                const int nx = x + dx, ny = y + dy;
                                if (nx < 0 || ny < 0 || nx >= Screen::width || ny >= Screen::height) continue;
                                if (screen->pixel(nx, ny) == c) continue;
                                changed.set_pixel(x, y, screen->pixel(nx, ny));
                                moved.emplace_back(x, y);
                                break;
                            }
                        }
                    }
                    Window after(size);
                    WindowPainter{colours}.paint(changed, after.view(), true);
                    for (const auto& [x, y] : moved) {
                        const int owed = static_cast<int>(
                            share_x * share_y *
                            difference(colours[screen->pixel(x, y)], colours[changed.pixel(x, y)])) - 2;
                        const Span columns = covering(x, Screen::width, p.width);
                        const Span rows = covering(y, Screen::height, p.height);
                        int shown = 0;
                        for (int wy = rows.first; wy < rows.end; ++wy)
                            for (int wx = columns.first; wx < columns.end; ++wx)
                                shown = std::max(shown, difference(before.at(p.x + wx, p.y + wy),
                                                                   after.at(p.x + wx, p.y + wy)));
                        ASSERT_GE(shown, owed) << "Screen pixel " << x << "," << y;
                        ASSERT_GT(shown, 0) << "Screen pixel " << x << "," << y;
                    }
                    stroke_pixels += static_cast<int>(moved.size());
                }
            }
            EXPECT_GT(stroke_pixels, 2000) << "a screen with letters and lines";
        }
    }
}

// A stroke one Screen pixel wide (a column, and at 320 a row) on black:
// it lights only the picture pixels over it, next to each other, as much
// light in all as its area (its n/s of one picture pixel, within rounding),
// the most of it at least half that; everything else stays exactly black.
TEST(WindowPainter, AveragedBelowTheScreenAOnePixelStroke) {
    const WindowColours colours = palette_colours();
    for (const Size size : small_sizes) {
        const Rect p = letterbox(size);
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        struct Axis {
            bool columns;
            int screen_pixels;
            int picture_pixels;
        };
        for (const Axis axis : {Axis{true, Screen::width, p.width}, Axis{false, Screen::height, p.height}}) {
            if (axis.picture_pixels >= axis.screen_pixels) continue;
            // Strokes three apart at once, each checked along the middle of the picture.
            for (int offset = 0; offset < 3; ++offset) {
                auto screen = std::make_unique<Screen>();
                for (int j = offset; j < axis.screen_pixels; j += 3) {
                    if (axis.columns)
                        for (int y = 0; y < Screen::height; ++y) screen->set_pixel(j, y, 15);
                    else
                        for (int x = 0; x < Screen::width; ++x) screen->set_pixel(x, j, 15);
                }
                Window window(size);
                WindowPainter{colours}.paint(*screen, window.view(), true);
                auto at = [&](int i) {  // picture pixel i along the axis, in the middle of the other
                    return axis.columns ? window.at(p.x + i, p.y + p.height / 2) : window.at(p.x + p.width / 2, p.y + i);
                };
                std::vector<bool> lit(static_cast<std::size_t>(axis.picture_pixels));
                for (int j = offset; j < axis.screen_pixels; j += 3) {
                    const Span span = covering(j, axis.screen_pixels, axis.picture_pixels);
                    int light = 0, most = 0;
                    for (int i = span.first; i < span.end; ++i) {
                        const std::uint32_t v = at(i);
                        const int level = static_cast<int>(v & 0xFF);  // blue: grey has all three alike
                        ASSERT_EQ(v, 0xFF000000u | 0x010101u * static_cast<std::uint32_t>(level)) << i;
                        light += level;
                        most = std::max(most, level);
                        lit[static_cast<std::size_t>(i)] = true;
                    }
                    const double area = 255.0 * axis.picture_pixels / axis.screen_pixels;
                    EXPECT_NEAR(light, area, 1.5 * (span.end - span.first)) << "stroke " << j;
                    EXPECT_GE(most, static_cast<int>(area / 2) - 1) << "stroke " << j;
                }
                for (int i = 0; i < axis.picture_pixels; ++i)
                    if (!lit[static_cast<std::size_t>(i)]) {
                        ASSERT_EQ(at(i), colours[0]) << "away from every stroke: " << i;
                    }
            }
        }
    }
}

}  // namespace
}  // namespace souradnice
