#include "hosts/desktop_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "core/scan_codes.h"

namespace souradnice {
namespace {

TEST(FirstWindowSize, TwiceOrOneAndAHalfTimes640x480WhenWindowAndFrameFit) {
    struct Case {
        Size room, frame, expected;
    };
    const Case cases[] = {
        {{1920, 1080}, {0, 40}, {1280, 960}},
        {{1280, 1000}, {0, 40}, {1280, 960}},  // exactly room for it
        {{1279, 1000}, {0, 40}, {960, 720}},
        {{1280, 999}, {0, 40}, {960, 720}},
        {{1366, 768}, {0, 40}, {960, 720}},
        {{1024, 768}, {16, 39}, {960, 720}},
        {{975, 768}, {16, 39}, {640, 480}},
        {{800, 600}, {0, 40}, {640, 480}},
        {{0, 0}, {0, 40}, {640, 480}},  // the room unknown
    };
    for (const Case& c : cases) {
        const Size got = first_window_size(c.room, c.frame);
        EXPECT_EQ(got, c.expected) << c.room.width << "x" << c.room.height << ": " << got.width << "x"
                                   << got.height;
    }
}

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

TEST(DesktopModifiers, AltGrIsNeitherCtrlNorAlt) {
    struct Case {
        const char* name;
        HeldKeys held;
        Modifiers expected;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"Shift", {.shift = true}, {.shift = true}},
        {"Ctrl", {.ctrl = true}, {.ctrl = true}},
        {"left Alt", {.left_alt = true}, {.alt = true}},
        {"Ctrl+Alt", {.ctrl = true, .left_alt = true}, {.ctrl = true, .alt = true}},
        {"AltGr, with the Ctrl Windows adds", {.ctrl = true, .right_alt = true}, {}},
        {"AltGr with left Alt", {.left_alt = true, .right_alt = true}, {}},
        {"Mode_switch", {.ctrl = true, .mode_switch = true}, {}},
        {"Shift+AltGr, Num Lock on", {.shift = true, .right_alt = true, .num_lock = true},
         {.shift = true, .num_lock = true}},
    };
    for (const Case& c : cases) EXPECT_EQ(desktop_modifiers(c.held), c.expected) << c.name;
}

TEST(LayoutLetter, OnlyTheTwentySixLetterCodes) {
    EXPECT_EQ(layout_letter('a', 'a'), PcKey::a);
    EXPECT_EQ(layout_letter('z', 'a'), PcKey::z);
    EXPECT_EQ(layout_letter('Y', 'A'), PcKey::y);
    EXPECT_EQ(layout_letter('a' - 1, 'a'), std::nullopt);
    EXPECT_EQ(layout_letter('z' + 1, 'a'), std::nullopt);
    // Windows' VK_NUMPAD1 is 0x61, the code of 'a'.
    EXPECT_EQ(layout_letter(0x61, 'A'), std::nullopt);
    EXPECT_EQ(layout_letter(0x40000050, 'a'), std::nullopt);  // an SDL key code without a character
}

TEST(ScanCodes, TheKeysOfAPcKeyboard) {
    struct Case {
        unsigned scan;
        bool extended;
        std::optional<PcKey> expected;
    };
    const Case cases[] = {
        {0x01, false, PcKey::escape},        {0x02, false, PcKey::digit1},
        {0x0B, false, PcKey::digit0},        {0x10, false, PcKey::q},
        {0x19, false, PcKey::p},             {0x1E, false, PcKey::a},
        {0x26, false, PcKey::l},             {0x2C, false, PcKey::z},
        {0x32, false, PcKey::m},             {0x3B, false, PcKey::f1},
        {0x44, false, PcKey::f10},           {0x57, false, PcKey::f11},
        {0x58, false, PcKey::f12},           {0x1C, false, PcKey::enter},
        {0x1C, true, PcKey::keypad_enter},   {0x48, false, PcKey::keypad8},
        {0x48, true, PcKey::up},             {0x53, false, PcKey::keypad_period},
        {0x53, true, PcKey::del},            {0x38, false, PcKey::left_alt},
        {0x38, true, PcKey::alt_gr},         {0x1D, false, PcKey::left_ctrl},
        {0x1D, true, PcKey::right_ctrl},     {0x35, false, PcKey::slash},
        {0x35, true, PcKey::keypad_divide},  {0x56, false, PcKey::intl_backslash},
        {0x2B, false, PcKey::backslash},     {0x5D, true, PcKey::menu},
        {0x1E, true, std::nullopt},          {0x59, false, std::nullopt},
        {0x00, false, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pc_key_from_scan_code(c.scan, c.extended), c.expected)
            << std::hex << c.scan << (c.extended ? " extended" : "");
}

// No key answers to two codes: a copied row would.
TEST(ScanCodes, EachKeyHasOneCode) {
    std::map<PcKey, unsigned> seen;
    for (unsigned code = 0; code < 512; ++code) {
        const auto key = pc_key_from_scan_code(code & 0xFF, code > 0xFF);
        if (!key) continue;
        const auto [at, fresh] = seen.emplace(*key, code);
        EXPECT_TRUE(fresh) << "codes " << std::hex << at->second << " and " << code;
    }
    // Every key has one, but Pause and Num Lock: they share a code, and a
    // host tells them apart by other means.
    for (int k = static_cast<int>(PcKey::a); k <= static_cast<int>(PcKey::menu); ++k) {
        const auto key = static_cast<PcKey>(k);
        EXPECT_EQ(seen.contains(key), key != PcKey::pause && key != PcKey::num_lock) << k;
    }
}

constexpr auto ch = KeyEvent::character;

TEST(DesktopKeys, AltEnterSwitchesFullScreenOncePerPressAndTypesNothing) {
    struct Case {
        const char* name;
        HeldKeys held;
        bool repeat;
        bool switches;
        std::vector<KeyEvent> events;
    };
    const Case cases[] = {
        {"Enter", {}, false, false, {ch(13)}},
        {"left Alt+Enter", {.left_alt = true}, false, true, {}},
        {"right Alt+Enter", {.right_alt = true}, false, true, {}},
        {"Alt+Enter repeated", {.left_alt = true}, true, false, {}},
        {"Shift+Alt+Enter", {.shift = true, .left_alt = true}, false, true, {}},
        {"Ctrl+Enter", {.ctrl = true}, false, false, {ch(10)}},
    };
    for (const Case& c : cases) {
        DesktopKeys keys;
        const DesktopKeyDown down = keys.key_down(PcKey::enter, c.held, c.repeat);
        EXPECT_EQ(down.switch_full_screen, c.switches) << c.name;
        EXPECT_EQ(down.events, c.events) << c.name;
        EXPECT_TRUE(keys.text("\r").empty()) << c.name;  // the key-down decided
    }
}

TEST(DesktopKeys, LettersByLayoutAndAltGrAsText) {
    DesktopKeys keys;
    // The key US calls Y is marked Z on a Czech keyboard: Ctrl+Z, code 26.
    EXPECT_EQ(keys.key_down(PcKey::y, {.ctrl = true}, false, PcKey::z).events, std::vector{ch(26)});
    keys.key_up();
    // Alt goes by the key's place: Alt+Y whatever the layout prints on it.
    EXPECT_EQ(keys.key_down(PcKey::y, {.left_alt = true}, false, PcKey::z).events,
              std::vector{KeyEvent::extended(21)});
    keys.key_up();
    // AltGr+Q types a backslash on the Czech layout: the key-down gives
    // nothing, the text gives the character.
    EXPECT_TRUE(keys.key_down(PcKey::q, {.ctrl = true, .right_alt = true}, false, PcKey::q).events.empty());
    EXPECT_FALSE(keys.text_is_taken());
    EXPECT_EQ(keys.text("\\"), std::vector{ch('\\')});
}

TEST(DesktopKeys, Utf16TextJoinsPairsAndDropsLoneHalves) {
    struct Case {
        const char* name;
        std::u16string units;
        std::vector<KeyEvent> expected;
    };
    const Case cases[] = {
        {"ASCII", u"7", {ch('7')}},
        {"č", u"\u010D", {ch(0x9F)}},
        {"ž then ě", u"\u017E\u011B", {ch(0xA7), ch(0xD8)}},
        {"a pair without a code", u"\xD83D\xDE00", {}},
        {"a lone second half", u"\xDE00" u"5", {ch('5')}},
        {"a first half before a plain unit", u"\xD83D" u"5", {ch('5')}},
    };
    for (const Case& c : cases) {
        DesktopKeys keys;
        std::vector<KeyEvent> got;
        for (char16_t unit : c.units)
            for (KeyEvent e : keys.utf16_text(unit)) got.push_back(e);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(BeepTone, AQuarterSecondOf800HzSquareWave) {
    const std::vector<std::int16_t> tone = beep_tone();
    const double seconds = static_cast<double>(tone.size()) / tone_rate;
    EXPECT_NEAR(seconds, 0.25, 0.001);
    int changes = 0;
    for (std::size_t i = 0; i < tone.size(); ++i) {
        ASSERT_EQ(std::abs(tone[i]), 4000) << i;
        if (i > 0 && (tone[i] < 0) != (tone[i - 1] < 0)) ++changes;
    }
    EXPECT_NEAR(changes / 2.0 / seconds, 800, 8);
}

TEST(DesktopTime, AClassCodeStandsStillAndTheClockIsReadOtherwise) {
    const TimeOfDay code{8, 15, 30, 25};
    const TimeOfDay fixed = desktop_time(code, []() -> ClockReading {
        ADD_FAILURE() << "a fixed clock read the local one";
        return {};
    });
    EXPECT_EQ((std::array{fixed.hours, fixed.minutes, fixed.seconds, fixed.hundredths}), (std::array{8, 15, 30, 25}));
    struct Case {
        ClockReading reading;
        std::array<int, 4> expected;
    };
    const Case cases[] = {
        {{23, 59, 58, 999}, {23, 59, 58, 99}},
        {{23, 59, 60, 500}, {23, 59, 59, 50}},  // a leap second
        {{0, 0, 0, 9}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const TimeOfDay t = desktop_time(std::nullopt, [&] { return c.reading; });
        EXPECT_EQ((std::array{t.hours, t.minutes, t.seconds, t.hundredths}), c.expected);
    }
}

TEST(FirstFrameReport, OnceAndOnlyWhenAskedFor) {
    const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000)) +
                    std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::microseconds(42));
    FirstFrameReport quiet(false);
    EXPECT_EQ(quiet.shown(at), std::nullopt);
    FirstFrameReport report(true);
    EXPECT_EQ(report.shown(at), "first frame at 1700000000.000042000\n");
    EXPECT_EQ(report.shown(at), std::nullopt);
}

}  // namespace
}  // namespace souradnice

namespace souradnice {
namespace {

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

const Size painter_sizes[] = {{1280, 960}, {1920, 1080}, {1000, 500}, {700, 900}, {641, 481}, {333, 250},
                              {2560, 1440}, {960, 720}, {1400, 1050}};

// Each Screen pixel column and row becomes a block of whole window pixels,
// as wide as the scale or one more (fewer where the picture is smaller than
// the Screen: none or one), in order, and the bars are black.
TEST(WindowPainter, SharpPixelsInOrderBetweenBlackBars) {
    for (const Size size : painter_sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const Rect p = letterbox(size);
        for (const int stripe : {0, 1, 2, 100, 319, 320, 638, 639}) {
            Window window(size);
            WindowPainter painter(test_colours());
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
            WindowPainter painter(test_colours());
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

// After the first painting only the rows that changed are painted and
// reported; the rest of the window is left alone, and what is painted is
// what a whole painting gives.
TEST(WindowPainter, OnlyChangedRowsAgain) {
    for (const Size size : painter_sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        Window window(size);
        WindowPainter painter(test_colours());
        auto screen = stripes({5, 600}, {20});
        painter.paint(*screen, window.view(), true);
        EXPECT_TRUE(painter.paint(*screen, window.view(), false).empty()) << "nothing changed";

        // Text row 10 (pixel rows 126..139) and the last pixel row change.
        for (int x = 0; x < Screen::width; x += 3) screen->set_pixel(x, 130, 4);
        screen->set_pixel(7, 349, 2);
        const Rect p = letterbox(size);
        Window fresh(size);
        WindowPainter{test_colours()}.paint(*screen, fresh.view(), true);
        // Marks every window pixel, to see which the second painting writes.
        const std::vector<std::uint32_t> before = window.pixels;
        for (std::uint32_t& v : window.pixels)
            if (v != Window::padding) v = 7;
        const auto changed = painter.paint(*screen, window.view(), false);
        ASSERT_EQ(changed.size(), 2u);
        for (const Rect& r : changed) {
            EXPECT_EQ(r.x, p.x);
            EXPECT_EQ(r.width, p.width);
        }
        // The rects hold exactly the window rows whose pixels show rows 130 and 349.
        for (int y = 0; y < size.height; ++y) {
            const bool in_rect = std::any_of(changed.begin(), changed.end(),
                                             [&](const Rect& r) { return y >= r.y && y < r.y + r.height; });
            const bool shows_change = !std::equal(fresh.pixels.begin() + y * window.pitch,
                                                  fresh.pixels.begin() + (y + 1) * window.pitch,
                                                  before.begin() + y * window.pitch);
            if (shows_change) {
                EXPECT_TRUE(in_rect) << "row " << y << " changed but was not reported";
            }
            for (int x = 0; x < size.width; ++x) {
                const bool inside = in_rect && x >= p.x && x < p.x + p.width;
                ASSERT_EQ(window.at(x, y), inside ? fresh.at(x, y) : 7u) << x << "," << y;
            }
        }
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

}  // namespace
}  // namespace souradnice
