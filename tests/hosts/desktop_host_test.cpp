/*
 * Tests the desktop host and the helpers it rests on, without a real window, clock or sound
 * device. The first half checks plain functions by tables: window size, modifiers, scan codes and
 * USB usages to PcKey, then DesktopKeys, which turns key-downs and text into KeyEvents. The second
 * half runs a DesktopHost on FakeWindow, which records the host's calls and hands over scripted
 * events when the host polls or waits. The host opens the window in its constructor, so a test
 * sets up whatever the opening depends on before it makes the host.
 */
#include "hosts/desktop_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/palette.h"
#include "core/scan_codes.h"
#include "hosts/desktop_keys.h"

namespace souradnice {
namespace {

TEST(FirstWindowSize, TwiceOrOneAndAHalfTimes640x480WhenWindowAndFrameFit) {
    struct Case {
        Size room, frame, expected;
    };
    // The window and its frame must both fit, an exact fit included. With a frame 40 high, 960 +
    // 40 = 1000 fits a room of 1000 but not one of 999, which drops to 960x720. With a frame 16
    // wide, 960 + 16 = 976 does not fit 975, which drops to 640x480. That last size is given even
    // when the room is smaller or unknown.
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

TEST(DesktopModifiers, AltGrIsNeitherCtrlNorAlt) {
    struct Case {
        const char* name;
        HeldKeys held;
        Modifiers expected;
    };
    // Right Alt or Mode_switch clears both Ctrl and Alt, even when left Alt is really held,
    // because the layout then uses the key to type a character. Shift and Num Lock pass through
    // unchanged.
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

// The second argument is the code the toolkit gives the letter A, so the letters are the 26 codes
// from there on. With 'A' as the base, 0x61 lies 32 further and is no letter; with 'a' it would be
// one.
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
    // The extended flag tells apart keys that share a code: 0x48 is keypad 8 without it and the up
    // arrow with it. It must not be ignored where no such key exists, so 0x1E is A but extended
    // 0x1E is nothing.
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
        // Bit 8 of the counter serves as the extended flag and the low byte as the scan code, so
        // 0x148 asks for extended 0x48, the up arrow.
        const auto key = pc_key_from_scan_code(code & 0xFF, code > 0xFF);
        if (!key) continue;
        // emplace leaves an existing entry alone, so on a clash at->second is still the earlier
        // code and the message can name both.
        const auto [at, fresh] = seen.emplace(*key, code);
        EXPECT_TRUE(fresh) << "codes " << std::hex << at->second << " and " << code;
    }
    // Every key has one, but Pause and Num Lock: they share a code, and a
    // host tells them apart by other means.
    for (int k = static_cast<int>(PcKey::a); k <= static_cast<int>(PcKey::menu); ++k) {
        // The cast walks the enum by number, so PcKey must run without gaps from a to menu; a key
        // put outside that range would not be checked.
        const auto key = static_cast<PcKey>(k);
        // This works both ways: a key without a code fails, and so does Pause or Num Lock if it is
        // given one.
        EXPECT_EQ(seen.contains(key), key != PcKey::pause && key != PcKey::num_lock) << k;
    }
}

TEST(UsbUsages, TheKeysOfAUsbKeyboard) {
    struct Case {
        unsigned usage;
        std::optional<PcKey> expected;
    };
    // Unlike scan codes, usages keep Pause (0x48) and Num Lock (0x53) apart and need no extended
    // flag. The codes without a key stand right beside runs that have them, such as 0x03 before A
    // and 0xE8 after the right meta key, to catch a run that is one too long.
    const Case cases[] = {
        {0x04, PcKey::a},          {0x1D, PcKey::z},          {0x1E, PcKey::digit1},
        {0x26, PcKey::digit9},     {0x27, PcKey::digit0},     {0x28, PcKey::enter},
        {0x29, PcKey::escape},     {0x2C, PcKey::space},      {0x31, PcKey::backslash},
        {0x32, PcKey::backslash},  {0x38, PcKey::slash},      {0x39, PcKey::caps_lock},
        {0x3A, PcKey::f1},         {0x45, PcKey::f12},        {0x48, PcKey::pause},
        {0x4C, PcKey::del},        {0x4F, PcKey::right},      {0x52, PcKey::up},
        {0x53, PcKey::num_lock},   {0x58, PcKey::keypad_enter}, {0x59, PcKey::keypad1},
        {0x61, PcKey::keypad9},    {0x62, PcKey::keypad0},    {0x63, PcKey::keypad_period},
        {0x64, PcKey::intl_backslash}, {0x65, PcKey::menu},   {0xE0, PcKey::left_ctrl},
        {0xE2, PcKey::left_alt},   {0xE6, PcKey::alt_gr},     {0xE7, PcKey::right_meta},
        {0x00, std::nullopt},      {0x03, std::nullopt},      {0x44, PcKey::f11},
        {0x66, std::nullopt},      {0x67, std::nullopt},      {0xDF, std::nullopt},
        {0xE8, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pc_key_from_usb_usage(c.usage), c.expected) << std::hex << c.usage;
}

// Every key has a usage, and one only, but the backslash key: the non-US #
// key is it too. A copied row or a run one off would show here.
TEST(UsbUsages, EachKeyHasOneUsage) {
    // All 16-bit usages are tried, so a lookup that kept only the low byte would show: 0x104 would
    // count as a second usage of A.
    std::map<PcKey, std::vector<unsigned>> seen;
    for (unsigned usage = 0; usage < 0x10000; ++usage)
        if (const auto key = pc_key_from_usb_usage(usage)) seen[*key].push_back(usage);
    for (int k = static_cast<int>(PcKey::a); k <= static_cast<int>(PcKey::menu); ++k) {
        const auto key = static_cast<PcKey>(k);
        // Indexing the map makes an empty list for a key that was never seen, so a missing key
        // fails here with size 0.
        EXPECT_EQ(seen[key].size(), key == PcKey::backslash ? 2u : 1u) << k;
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
    // Here either Alt counts, although right Alt is AltGr for typing. A held key repeats its
    // key-down, and the repeat must neither switch again nor type an Enter.
    const Case cases[] = {
        {"Enter", {}, false, false, {ch(13)}},
        {"left Alt+Enter", {.left_alt = true}, false, true, {}},
        {"right Alt+Enter", {.right_alt = true}, false, true, {}},
        {"Alt+Enter repeated", {.left_alt = true}, true, false, {}},
        {"Shift+Alt+Enter", {.shift = true, .left_alt = true}, false, true, {}},
        {"Ctrl+Enter", {.ctrl = true}, false, false, {ch(10)}},
    };
    for (const Case& c : cases) {
        // DesktopKeys remembers the last key-down for the text that follows it, so each case
        // starts with a new one.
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
    // A key-down that gave no event leaves the text free to count. After one that decided, as
    // Enter does in the test above, text() gives nothing, or the key would be typed twice.
    EXPECT_FALSE(keys.text_is_taken());
    EXPECT_EQ(keys.text("\\"), std::vector{ch('\\')});
}

TEST(DesktopKeys, Utf16TextJoinsPairsAndDropsLoneHalves) {
    struct Case {
        const char* name;
        std::u16string units;
        std::vector<KeyEvent> expected;
    };
    // A pair is joined into one character first, and this one has no code in code page 852, so
    // nothing is typed. A half without its partner is dropped, but the plain unit next to it still
    // counts. The literals are split before the 5 because a hex escape would otherwise take it in
    // as one more digit.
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
        // Units arrive one per call, so a first half has to wait inside keys for the next call.
        for (char16_t unit : c.units)
            for (KeyEvent e : keys.utf16_text(unit)) got.push_back(e);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(BeepTone, AQuarterSecondOf800HzSquareWave) {
    const std::vector<std::int16_t> tone = beep_tone();
    // The pitch is found by counting changes of sign, two to a period: 800 Hz for 0.25 s is 200
    // periods and about 400 changes. The last period may lack its closing change, and 399 / 2 /
    // 0.25 = 798 is still within the 8 allowed.
    const double seconds = static_cast<double>(tone.size()) / tone_rate;
    EXPECT_NEAR(seconds, 0.25, 0.001);
    int changes = 0;
    for (std::size_t i = 0; i < tone.size(); ++i) {
        // Every sample is at full level, plus or minus; a zero or a ramp between them would make
        // it no square wave.
        ASSERT_EQ(std::abs(tone[i]), 4000) << i;
        if (i > 0 && (tone[i] < 0) != (tone[i - 1] < 0)) ++changes;
    }
    EXPECT_NEAR(changes / 2.0 / seconds, 800, 8);
}

TEST(FirstFrameReport, OnceAndOnlyWhenAskedFor) {
    // The 42 microseconds test the padding: the fraction is printed with nine digits, so its
    // leading zeros must stay. The cast is there because the clock's own tick differs between
    // platforms.
    const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000)) +
                    std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::microseconds(42));
    FirstFrameReport quiet(false);
    EXPECT_EQ(quiet.shown(at), std::nullopt);
    FirstFrameReport report(true);
    EXPECT_EQ(report.shown(at), "first frame at 1700000000.000042000\n");
    EXPECT_EQ(report.shown(at), std::nullopt);
}

// A window of memory: what the host asks of it is recorded, what it hands
// over is scripted.
class FakeWindow final : public WindowBackend {
public:
    Size size{800, 600};
    // The filler is no palette colour, so a pixel the host failed to paint cannot pass for black.
    // The length must stay size.width times size.height, as surface() hands the pixels out without
    // padding between rows.
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(800 * 600, 0xDEAD);
    // Set by open() and not owned. It is null until then, so events can be handed over only once a
    // host has opened the window.
    WindowEvents* events = nullptr;
    bool opened_full_screen = false;
    bool fresh = false;
    std::vector<std::vector<Rect>> shown;
    std::vector<std::function<void(WindowEvents&)>> arriving;  // handed over at the next poll or wait
    // One entry per wait; nullopt means the host would wait without a limit.
    std::vector<std::optional<std::chrono::milliseconds>> waits;
    int full_screen_switches = 0;
    int hides = 0;
    bool sound_device = true;
    int plays = 0;
    // Nothing here plays the samples out: the count only grows with play(), and a test lowers it
    // by hand to let time pass.
    std::size_t queued = 0;
    int stops = 0;
    ClockReading now{};
    int clock_reads = 0;
    std::string standard_error;
    std::vector<int> sleeps;

    void open(WindowEvents& e, bool full_screen) override {
        events = &e;
        opened_full_screen = full_screen;
    }
    WindowSurface surface() override {
        WindowColours colours{};
        for (Color c = 0; c < 16; ++c) colours[c] = palette_argb(c);
        // fresh is cleared as it is read, so the host hears of new pixels once for each time a
        // test sets it.
        return {{pixels.data(), size.width, size}, colours, std::exchange(fresh, false)};
    }
    void show(std::span<const Rect> changed) override { shown.emplace_back(changed.begin(), changed.end()); }
    void poll() override {
        // The list is taken out before the first event runs, so no event is handed over twice and
        // one added meanwhile waits for the next poll.
        for (auto& event : std::exchange(arriving, {})) event(*events);
    }
    // Never blocks: it notes the timeout and hands over at once whatever has arrived.
    void wait(std::optional<std::chrono::milliseconds> timeout) override {
        waits.push_back(timeout);
        poll();
    }
    void switch_full_screen() override { ++full_screen_switches; }
    void hide() override { ++hides; }
    bool play(std::span<const std::int16_t> samples) override {
        // Counted before the device is looked at, so plays holds attempts and not successes.
        ++plays;
        if (!sound_device) return false;
        queued += samples.size();
        return true;
    }
    std::size_t samples_queued() override { return queued; }
    void stop_sound() override { ++stops; }
    ClockReading local_time() override {
        ++clock_reads;
        return now;
    }
    bool console_attached() override { return false; }
    void write_stdout(std::string_view) override {}
    void write_stderr(std::string_view bytes) override { standard_error += bytes; }
    void sleep(int milliseconds) override { sleeps.push_back(milliseconds); }

    // Whether every pixel shows screen as the window painter paints it here.
    bool shows(const Screen& screen) const {
        WindowColours colours{};
        for (Color c = 0; c < 16; ++c) colours[c] = palette_argb(c);
        // A new painter that paints everything gives the picture to compare with, bars included,
        // whatever the host painted piece by piece.
        WindowPainter painter(colours);
        std::vector<std::uint32_t> expected(pixels.size());
        painter.paint(screen, {expected.data(), size.width, size}, true);
        return expected == pixels;
    }
};

std::unique_ptr<Screen> screen_with(Color colour, int x, int y) {
    auto screen = std::make_unique<Screen>();
    screen->set_pixel(x, y, colour);
    return screen;
}

Size whole(const Rect& r) { return {r.width, r.height}; }

TEST(DesktopHost, OpensBlackAndRepaintsTheLastPictureWhenThePixelsAreNew) {
    FakeWindow window;
    DesktopHost host(window, {.fullscreen = true, .report_first_frame = false, .fixed_clock = std::nullopt});
    EXPECT_TRUE(window.opened_full_screen);
    // The constructor has already painted and shown the window once, before any present().
    ASSERT_EQ(window.shown.size(), 1u);
    EXPECT_TRUE(window.shows(Screen{}));  // black, the bars too
    const auto picture = screen_with(14, 100, 200);
    host.present(*picture);
    ASSERT_EQ(window.shown.size(), 2u);
    EXPECT_TRUE(window.shows(*picture));
    host.present(*picture);  // unchanged: nothing painted or shown
    EXPECT_EQ(window.shown.size(), 2u);
    // The pixels lost (or made again at the same size): all of them again.
    std::fill(window.pixels.begin(), window.pixels.end(), 0xDEAD);
    window.fresh = true;
    window.arriving.push_back([](WindowEvents& e) { e.repaint(); });
    KeyboardQueue queue;
    // Polling hands over the repaint event. No present() comes with it, so the host must have kept
    // the last picture, and it must paint all of it, though none of the picture has changed.
    host.pump_keys(queue);
    ASSERT_EQ(window.shown.size(), 3u);
    ASSERT_EQ(window.shown.back().size(), 1u);
    EXPECT_EQ(whole(window.shown.back()[0]), window.size);
    EXPECT_TRUE(window.shows(*picture));
}

TEST(DesktopHost, ReportsTheFirstFrameOnceAndOnlyWhenAskedFor) {
    const auto menu = screen_with(15, 0, 0);
    // Differs from menu by a pixel, because an unchanged picture is not shown again and would not
    // test the second frame.
    const auto next = screen_with(15, 1, 0);
    for (bool wanted : {false, true}) {
        FakeWindow window;
        DesktopHost host(window, {.fullscreen = false, .report_first_frame = wanted, .fixed_clock = std::nullopt});
        EXPECT_EQ(window.standard_error, "") << "the blank window is no frame of the program";
        host.present(*menu);
        host.present(*next);
        const std::string& said = window.standard_error;
        if (!wanted) {
            EXPECT_EQ(said, "");
            continue;
        }
        EXPECT_TRUE(said.starts_with("first frame at ") && said.ends_with("\n")) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
}

TEST(DesktopHost, BeepsOnlyWhenAtMostOneToneIsSoundingAndLetsTheDeviceGoAfter) {
    const std::size_t tone = beep_tone().size();
    struct Case {
        const char* name;
        std::size_t queued;  // of the first beep, when the second comes
        bool plays;
    };
    // The second beep plays while no more than one whole tone is queued. Exactly one tone still
    // passes and one sample more does not, so no more than two tones ever stand in the queue.
    const Case cases[] = {
        {"the first played out", 0, true},
        {"the first nearly done", 10, true},
        {"the first just begun", tone, true},
        {"one sounding, one waiting", tone + 1, false},
        {"two waiting", 2 * tone, false},
    };
    for (const Case& c : cases) {
        FakeWindow window;
        DesktopHost host(window, {});
        host.beep();
        // Replaces the count that the first beep left, as if part of it had been played or another
        // were waiting.
        window.queued = c.queued;
        host.beep();
        EXPECT_EQ(window.plays, c.plays ? 2 : 1) << c.name;
    }
    FakeWindow window;
    DesktopHost host(window, {});
    KeyboardQueue queue;
    host.wait_event(queue);
    host.beep();
    host.wait_event(queue);  // while it sounds, the wait wakes to see it end
    EXPECT_EQ(window.stops, 0);
    // The tone has ended. The next wait still has the 100 ms limit, since the host holds the
    // device as it begins, and the device is stopped in that call; the wait after it has no limit
    // again and stops nothing more.
    window.queued = 0;
    host.wait_event(queue);
    EXPECT_EQ(window.stops, 1);
    host.wait_event(queue);
    EXPECT_EQ(window.stops, 1);
    using std::chrono::milliseconds;
    EXPECT_EQ(window.waits, (std::vector<std::optional<milliseconds>>{std::nullopt, milliseconds(100),
                                                                      milliseconds(100), std::nullopt}));
}

// The first refusal is remembered, so the second beep makes no attempt at all.
TEST(DesktopHost, NoSoundDeviceIsAskedForOnce) {
    FakeWindow window;
    window.sound_device = false;
    DesktopHost host(window, {});
    host.beep();
    host.beep();
    EXPECT_EQ(window.plays, 1);
}

TEST(DesktopHost, AClassCodeStandsStillAndTheClockIsReadOtherwise) {
    FakeWindow fixed_window;
    DesktopHost fixed(fixed_window, {.fixed_clock = TimeOfDay{8, 15, 30, 25}});
    const TimeOfDay code = fixed.time_of_day();
    EXPECT_EQ((std::array{code.hours, code.minutes, code.seconds, code.hundredths}), (std::array{8, 15, 30, 25}));
    // With a fixed clock the window's clock is not even read, so the same code gives the same time
    // on each call.
    EXPECT_EQ(fixed_window.clock_reads, 0);
    struct Case {
        WindowBackend::ClockReading reading;
        std::array<int, 4> expected;
    };
    // Milliseconds are cut to hundredths, not rounded: 999 gives 99, where rounding would give
    // 100, out of range. Second 60 becomes 59 and keeps its fraction.
    const Case cases[] = {
        {{23, 59, 58, 999}, {23, 59, 58, 99}},
        {{23, 59, 60, 500}, {23, 59, 59, 50}},  // a leap second
        {{0, 0, 0, 9}, {0, 0, 0, 0}},
    };
    FakeWindow window;
    DesktopHost host(window, {});
    for (const Case& c : cases) {
        window.now = c.reading;
        const TimeOfDay t = host.time_of_day();
        EXPECT_EQ((std::array{t.hours, t.minutes, t.seconds, t.hundredths}), c.expected);
    }
}

TEST(DesktopHost, PausesNeverBelowZeroAndHidesTheWindowAtTheEnd) {
    FakeWindow window;
    DesktopHost host(window, {});
    host.pause(-5);
    host.pause(30);
    // The negative pause still reaches the window, as a sleep of 0.
    EXPECT_EQ(window.sleeps, (std::vector{0, 30}));
    EXPECT_EQ(window.hides, 0);
    host.restore_display();
    EXPECT_EQ(window.hides, 1);
}

TEST(DesktopHost, KeysGoThroughTheKeymapAndACloseEndsTheRunAfterThem) {
    FakeWindow window;
    DesktopHost host(window, {});
    bool enter_taken = false, alt_enter_taken = false;
    // Four presses in one batch. Enter gives 13 and its text is ignored; Alt+Enter is taken but
    // only switches the screen; Shift+C gives nothing on key-down, so its text types the C; the
    // lone UTF-16 unit gives č as 0x9F.
    window.arriving = {
        [&](WindowEvents& e) { enter_taken = e.key_down({PcKey::enter, {}, false, std::nullopt}); },
        [](WindowEvents& e) { e.text("\r"); },  // the key-down decided
        [](WindowEvents& e) { e.key_up(); },
        [&](WindowEvents& e) { alt_enter_taken = e.key_down({PcKey::enter, {.left_alt = true}, false, std::nullopt}); },
        [](WindowEvents& e) { e.key_up(); },
        [](WindowEvents& e) { e.key_down({PcKey::c, {.shift = true}, false, PcKey::c}); },
        [](WindowEvents& e) { e.text("C"); },
        [](WindowEvents& e) { e.key_up(); },
        [](WindowEvents& e) { e.text_unit(u'\u010D'); },
    };
    KeyboardQueue queue;
    host.wait_event(queue);
    EXPECT_TRUE(enter_taken);
    EXPECT_TRUE(alt_enter_taken);
    EXPECT_EQ(window.full_screen_switches, 1);
    std::vector<KeyEvent> got;
    while (!queue.empty()) got.push_back(*queue.take());
    EXPECT_EQ(got, (std::vector{ch(13), ch('C'), ch(0x9F)}));
    window.arriving = {[](WindowEvents& e) { e.text("5"); }, [](WindowEvents& e) { e.close_requested(); }};
    // The close is thrown out of pump_keys, but only after the key that came before it is in the
    // queue, so the program's caller can still find the 5 there.
    EXPECT_THROW(host.pump_keys(queue), HostClosed);
    ASSERT_FALSE(queue.empty());
    EXPECT_EQ(queue.take(), ch('5'));
}

}  // namespace
}  // namespace souradnice
