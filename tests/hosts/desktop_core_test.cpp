/*
 * Checks the parts of a desktop host that need no real window, keyboard, loudspeaker or clock,
 * because each takes plain values and returns plain values. Input goes through several steps: scan
 * codes or layout letters give a PcKey, held keys give modifiers, and DesktopKeys turns a key-down
 * and the text that follows it into KeyEvents. The key-down comes first and decides whether the
 * text still counts, so the order of those calls matters. Window size, beep samples, time of day
 * and the first-frame line are worked out separately and share no state with the keys.
 */
#include "hosts/desktop_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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
    // The frame is added to the picture before it is compared with the room: 1280x960 under a
    // frame 40 high needs 1280x1000, and one pixel less either way drops to 960x720. With a 16
    // wide frame, 960 + 16 = 976 misses a room of 975 by one, which leaves 640x480, also the
    // answer when nothing fits.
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
    // Right Alt or Mode_switch clears both ctrl and alt, whatever else is held, while shift and
    // num_lock pass through. Otherwise a character typed with AltGr would be taken for a Ctrl or
    // Alt combination.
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
    // The second argument is the host's own code for the letter A, and the distance from it picks
    // the key: 'Y' - 'A' is 24, the 25th letter. Distances outside 0 to 25 give no key.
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
    // One scan byte can stand for two keys, told apart by the extended flag: 0x48 is keypad 8
    // without it and Up with it. An extended code that has no key, such as 0x1E, gives nothing and
    // does not fall back to the plain one.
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
    // Nine bits walk through every input: the low eight are the scan code and bit 8 is the
    // extended flag, so 0x148 asks for 0x48 extended, the Up key.
    for (unsigned code = 0; code < 512; ++code) {
        const auto key = pc_key_from_scan_code(code & 0xFF, code > 0xFF);
        if (!key) continue;
        // emplace leaves an existing entry alone, so for a second code of the same key fresh is
        // false and at->second still names the first code.
        const auto [at, fresh] = seen.emplace(*key, code);
        EXPECT_TRUE(fresh) << "codes " << std::hex << at->second << " and " << code;
    }
    // Every key has one, but Pause and Num Lock: they share a code, and a
    // host tells them apart by other means.
    for (int k = static_cast<int>(PcKey::a); k <= static_cast<int>(PcKey::menu); ++k) {
        const auto key = static_cast<PcKey>(k);
        // The two exceptions must be absent, so this also fails if the table begins to return
        // either of them.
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
    // Either Alt switches, but only on the first press: a repeat neither switches nor types, so
    // holding the keys down does not flip the window back and forth. Ctrl changes the character
    // from 13 to 10.
    const Case cases[] = {
        {"Enter", {}, false, false, {ch(13)}},
        {"left Alt+Enter", {.left_alt = true}, false, true, {}},
        {"right Alt+Enter", {.right_alt = true}, false, true, {}},
        {"Alt+Enter repeated", {.left_alt = true}, true, false, {}},
        {"Shift+Alt+Enter", {.shift = true, .left_alt = true}, false, true, {}},
        {"Ctrl+Enter", {.ctrl = true}, false, false, {ch(10)}},
    };
    for (const Case& c : cases) {
        // A new object for each row, since the decision taken at a key-down is remembered for the
        // text after it.
        DesktopKeys keys;
        const DesktopKeyDown down = keys.key_down(PcKey::enter, c.held, c.repeat);
        EXPECT_EQ(down.switch_full_screen, c.switches) << c.name;
        EXPECT_EQ(down.events, c.events) << c.name;
        EXPECT_TRUE(keys.text("\r").empty()) << c.name;  // the key-down decided
    }
}

TEST(DesktopKeys, LettersByLayoutAndAltGrAsText) {
    // Ctrl codes count the letters from 1, so Z gives 26. The 21 expected for Alt+Y is the scan
    // code of that key, 0x15, which no layout changes.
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
    // The key-down gave no event and must not claim the text either, or the backslash would be
    // lost.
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
        // A first half has to wait inside the object for the next unit, so one object takes all
        // units of a case in order, and the next case starts with nothing waiting.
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
        // Only two levels occur, 4000 and -4000, so no sample is zero and the sign test below is
        // never ambiguous.
        ASSERT_EQ(std::abs(tone[i]), 4000) << i;
        if (i > 0 && (tone[i] < 0) != (tone[i - 1] < 0)) ++changes;
    }
    // A full wave has two sign changes: 400 changes in 0.25 seconds give 400 / 2 / 0.25 = 800 Hz.
    // The tolerance of 8 Hz is worth about 4 changes, enough for a wave cut off at either end.
    EXPECT_NEAR(changes / 2.0 / seconds, 800, 8);
}

TEST(DesktopTime, AClassCodeStandsStillAndTheClockIsReadOtherwise) {
    const TimeOfDay code{8, 15, 30, 25};
    // With a code given, the clock function must not even be called; the lambda fails the test if
    // it is.
    const TimeOfDay fixed = desktop_time(code, []() -> ClockReading {
        ADD_FAILURE() << "a fixed clock read the local one";
        return {};
    });
    EXPECT_EQ((std::array{fixed.hours, fixed.minutes, fixed.seconds, fixed.hundredths}), (std::array{8, 15, 30, 25}));
    struct Case {
        ClockReading reading;
        std::array<int, 4> expected;
    };
    // Milliseconds are cut, not rounded, to hundredths: 999 gives 99 and 9 gives 0, so the value
    // never reaches 100. Second 60 is held at 59 while its hundredths run on.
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
    // The tick of system_clock differs between platforms, so the microseconds are cast to it
    // explicitly. The fraction is printed with nine digits: 42 microseconds are 42000 nanoseconds,
    // hence 000042000 with its leading zeros.
    const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000)) +
                    std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::microseconds(42));
    FirstFrameReport quiet(false);
    EXPECT_EQ(quiet.shown(at), std::nullopt);
    // The object remembers that it has reported, so a second call gives nothing even for the same
    // moment.
    FirstFrameReport report(true);
    EXPECT_EQ(report.shown(at), "first frame at 1700000000.000042000\n");
    EXPECT_EQ(report.shown(at), std::nullopt);
}

}  // namespace
}  // namespace souradnice
