// The storm's oracle is only as good as its own readings: its number forms,
// its plain decimal reading and its line editor are checked here against
// fixed expectations, and its screen checks against the drill's real screen,
// once as drawn and once with one thing wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "headless/key_script.h"
#include "headless/watched_run.h"
#include "core/cells.h"
#include "core/glyphs.h"
#include "support/keys.h"
#include "testing/drill_model.h"
#include "testing/entry_oracle.h"

namespace souradnice::testing {
namespace {

using K = KeyEvent;

std::vector<KeyEvent> keys_of(const char* script) {
    const KeyScript parsed = parse_key_script(script);
    EXPECT_TRUE(parsed.ok()) << script << ": " << parsed.error;
    return parsed.keys;
}

TEST(StringForm, SevenDigitsFixedOrExponent) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.0f, " 0"},          {-0.0f, " 0"},           {5, " 5"},
        {-5, "-5"},            {10, " 10"},             {-11, "-11"},
        {2.5f, " 2.5"},        {-0.5f, "-.5"},          {0.001f, " .001"},
        {0.33333333f, " .3333333"}, {0.66666667f, " .6666667"}, {0.1f, " .1"},
        {100, " 100"},         {1234567, " 1234567"},   {1234567.5f, " 1234568"},
        {12345678, " 1.234568E+07"}, {10000000, " 1E+07"}, {9999999.5f, " 1E+07"},
        {0.00001f, " .00001"}, {0.0000001f, " .0000001"}, {0.00000012f, " 1.2E-07"},
        {0.00000001f, " 1E-08"}, {0.000123456789f, " 1.234568E-04"}, {3.4e38f, " 3.4E+38"},
        // 129/128 = 1.0078125 exactly: the dropped 5 rounds away from zero.
        {1.0078125f, " 1.007813"}, {-1.0078125f, "-1.007813"},
        {1e-45f, " 1.401298E-45"},  // the smallest subnormal, all its digits read
    };
    for (const auto& c : cases) EXPECT_EQ(string_form(c.value), c.text) << c.value;
}

TEST(PlainDecimal, ReadsOnlyDigitsAMinusAndOnePoint) {
    const struct {
        const char* entry;
        std::optional<float> value;  // nullopt: not a plain decimal
    } cases[] = {
        {"", 0.0f},        {"-", 0.0f},       {".", 0.0f},      {"-.", 0.0f},
        {"7", 7.0f},       {"  7  ", 7.0f},   {"1 0", 10.0f},   {"- 3", -3.0f},
        {"007", 7.0f},     {"7.", 7.0f},      {"-.5", -0.5f},   {"11.5", 11.5f},
        {"0.1", 0.1f},     {"-0", 0.0f},
        {"2,5", std::nullopt},  {"2.5.1", std::nullopt}, {"5-", std::nullopt},
        {"--5", std::nullopt},  {"+5", std::nullopt},    {"1E2", std::nullopt},
        {"&H1F", std::nullopt}, {"5%", std::nullopt},    {"5x", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto reading = read_plain_decimal(c.entry);
        ASSERT_EQ(reading.has_value(), c.value.has_value()) << "«" << c.entry << "»";
        if (!reading) continue;
        EXPECT_FALSE(reading->overflow) << c.entry;
        EXPECT_EQ(reading->value, *c.value) << c.entry;
        if (*c.value == 0) {
            EXPECT_FALSE(std::signbit(reading->value)) << c.entry;  // never -0
        }
    }
}

TEST(PlainDecimal, OverflowFromTheFirstValueThatRoundsPastTheLargestSingle) {
    const struct {
        std::string entry;
        bool overflow;
    } cases[] = {
        {"340282346638528859811704183484516925440", false},  // the largest single
        {"340282356779733661637539395458142568448", true},   // 2^128 - 2^103, halfway to 2^128
        {"-340282356779733661637539395458142568448", true},
        {"340282350000000000000000000000000000000", false},  // between the two, nearer the largest
        {"1" + std::string(39, '0'), true},
        {std::string(255, '7'), true},
    };
    for (const auto& c : cases) {
        const auto reading = read_plain_decimal(c.entry);
        ASSERT_TRUE(reading) << c.entry;
        EXPECT_EQ(reading->overflow, c.overflow) << c.entry;
    }
}

// The entry model after keys, and the beeps it foretells.
struct Typed {
    std::string text;
    std::size_t position = 0;
    bool insert = false;
    int beeps_min = 0;
    int beeps_max = 0;
    EntryModel::Effect last = EntryModel::Effect::edited;
};

Typed type_keys(const std::vector<KeyEvent>& keys) {
    EntryModel entry;
    Typed t;
    for (KeyEvent k : keys) {
        const EntryModel::Step step = entry.key(k);
        t.beeps_min += step.beeps_min;
        t.beeps_max += step.beeps_max;
        t.last = step.effect;
    }
    t.text = entry.text();
    t.position = entry.position();
    t.insert = entry.insert_mode();
    return t;
}

TEST(EntryModel, EditingKeys) {
    const struct {
        const char* keys;
        const char* text;
        std::size_t position;
        bool insert;
        int beeps;
    } cases[] = {
        {"123{Home}9", "923", 1, false, 0},
        {"123{Home}{Ins}9", "9123", 1, true, 0},
        {"123{Ins}{Home}9", "923", 1, false, 0},  // Home ends insert mode
        {"123{Home}{Backspace}", "23", 0, false, 0},
        {"123{Del}", "123", 3, false, 0},
        {"12{Right}", "12 ", 3, false, 0},
        {"12{Esc}", "", 0, false, 0},
        {"12{Tab}34", "12      34", 10, false, 0},
        {"ab cd{Ctrl+Left}{Ctrl+Left}x", "xb cd", 1, false, 0},
        {"ab cd{Home}{Ctrl+Right}x", "ab xd", 4, false, 0},
        {"1234{Left}{Left}{Ctrl+End}", "12", 2, false, 0},
        {"12{Up}{PgUp}{Shift+Tab}{Alt+X}", "12", 2, false, 4},
        {"12{F1}{F12}{Alt+Enter}{Ctrl+Up}", "12", 2, false, 0},  // silent, or no key at all
        {"12{Ctrl+G}{Ctrl+L}", "12", 2, false, 2},
        {"1{Ctrl+A}2", "1\x01" "2", 3, false, 0},  // Ctrl+A is typed
        {"12{Ctrl+T}", "12", 2, false, 0},
    };
    for (const auto& c : cases) {
        const Typed t = type_keys(keys_of(c.keys));
        EXPECT_EQ(t.text, c.text) << c.keys;
        EXPECT_EQ(t.position, c.position) << c.keys;
        EXPECT_EQ(t.insert, c.insert) << c.keys;
        EXPECT_EQ(t.beeps_min, c.beeps) << c.keys;
        EXPECT_EQ(t.beeps_max, c.beeps) << c.keys;
    }
    EXPECT_EQ(type_keys(keys_of("1{Enter}")).last, EntryModel::Effect::enter);
    EXPECT_EQ(type_keys(keys_of("1{Ctrl+C}")).last, EntryModel::Effect::end_program);
    EXPECT_EQ(type_keys(keys_of("1{Ctrl+Break}")).last, EntryModel::Effect::end_program);
    EXPECT_EQ(type_keys(keys_of("1{Ctrl+T}")).last, EntryModel::Effect::function_key_line);
    // Ctrl+6 and Ctrl+- have no key names; their codes beep like Ctrl+G.
    EXPECT_EQ(type_keys({K::character(30), K::character(31)}).beeps_min, 2);
}

TEST(EntryModel, AFullEntryRefusesMoreWithABeep) {
    std::vector<KeyEvent> full(255, K::character('7'));
    const struct {
        std::vector<KeyEvent> more;
        std::size_t length;
        int beeps_min, beeps_max;
    } cases[] = {
        {{K::character('8')}, 255, 1, 1},
        {{keys::right}, 255, 1, 1},
        {{keys::home, K::character('8')}, 255, 0, 0},  // overwriting does not lengthen it
        {{keys::home, keys::ins, K::character('8')}, 255, 1, 1},
        {{keys::backspace, keys::tab}, 255, 1, 1},  // one blank fits, the next is refused
        {{keys::tab}, 255, 1, 1},                   // 255 mod 8 = 7: one blank wanted
        {{keys::home, keys::ins, keys::tab}, 255, 1, 8},
    };
    for (const auto& c : cases) {
        std::vector<KeyEvent> keys = full;
        keys.insert(keys.end(), c.more.begin(), c.more.end());
        const Typed t = type_keys(keys);
        EXPECT_EQ(t.text.size(), c.length);
        EXPECT_EQ(t.beeps_min, c.beeps_min) << c.more.size();
        EXPECT_EQ(t.beeps_max, c.beeps_max) << c.more.size();
    }
}

// The drill run with keys typed ahead up to the wait where they run out.
struct Stopped {
    explicit Stopped(const char* keys) : run(keys_of(keys)) { run.run(); }
    WatchedRun run;
    const Screen& screen() const { return run.services().screen; }
};

TEST(EchoCheck, TheEditorsEchoPassesAndAnotherTextDoesNot) {
    for (const char* typed : {"12", "12{Left}", "1234{Home}{Ins}", "{Tab}5"}) {
        const std::string keys = std::string("1") + typed;
        const Stopped stopped(keys.c_str());
        const Services& s = stopped.run.services();
        EntryModel same;
        for (KeyEvent k : keys_of(typed)) same.key(k);
        EXPECT_EQ(echo_fault(s.screen, s.cursor, s.foreground, same), "") << typed;

        EntryModel other = same;
        other.key(keys::end);
        other.key(K::character('9'));
        EntryModel shorter = same;
        shorter.key(keys::home);
        shorter.key(keys::del);
        for (const EntryModel* wrong : {&other, &shorter})
            EXPECT_NE(echo_fault(s.screen, s.cursor, s.foreground, *wrong), "") << typed;
    }
}

TEST(EchoCheck, WhereTheEntryShrankTheCellsMustBeBlank) {
    const Stopped stopped("11234{Home}{Del}{Del}");  // «34» over the four cells «1234» took
    const Services& s = stopped.run.services();
    EntryModel entry;
    for (KeyEvent k : keys_of("1234{Home}{Del}{Del}")) entry.key(k);
    EXPECT_EQ(echo_fault(s.screen, s.cursor, s.foreground, entry), "");
    Screen touched = s.screen;
    draw_glyph(touched, {22, 30}, glyph_set['4'], s.foreground);  // the old last cell left standing
    EXPECT_NE(echo_fault(touched, s.cursor, s.foreground, entry), "");
}

TEST(PointCheck, TheDrawnPointPassesAndAWrongOneDoesNot) {
    const struct {
        const char* keys;
        float x, y;
    } cases[] = {
        {"13{Enter}-5{Enter}", 3, -5},
        {"10{Enter}0{Enter}", 0, 0},       // no guide lines, the centre stays 13
        {"12.5{Enter}-1.5{Enter}", 2.5f, -1.5f},
        {"110.5{Enter}1.5{Enter}", 10.5f, 1.5f},  // the label moved left to end in column 80
        {"110.25{Enter}-7.75{Enter}", 10.25f, -7.75f},
        {"1-4{Enter}-2{Enter}", -4, -2},     // the guide to the y axis meets «-2 »
        {"1-11{Enter}-1{Enter}", -11, -1},   // along the row of the x numbers
        {"110.5{Enter}-3{Enter}", 10.5f, -3},  // down through « 10 »
        {"1-11{Enter}8{Enter}", -11, 8},
        {"1.01{Enter}.5{Enter}", 0.01f, 0.5f},
    };
    for (const auto& c : cases) {
        const Stopped stopped(c.keys);
        EXPECT_EQ(plotted_point_fault(stopped.screen(), c.x, c.y), "") << c.keys;
        EXPECT_NE(plotted_point_fault(stopped.screen(), c.x, -c.y - 1), "") << c.keys;
        EXPECT_NE(plotted_point_fault(stopped.screen(), c.x + 0.125f, c.y), "") << c.keys;

        // One cross pixel away from the label and the guide lines, turned off.
        Screen touched = stopped.screen();
        const int px = static_cast<int>(std::nearbyint(24 * c.x + 320));
        const int py = static_cast<int>(std::nearbyint(-14 * c.y + 175));
        touched.set_pixel(px + 2, py + 2, 0);
        EXPECT_NE(plotted_point_fault(touched, c.x, c.y), "") << c.keys;
    }

    // A guide line drawn on through the minus of «-2 » is a fault.
    const Stopped stopped("1-4{Enter}-2{Enter}");
    Screen crossed = stopped.screen();
    crossed.set_pixel(300, 203, 7);
    EXPECT_NE(plotted_point_fault(crossed, -4, -2), "");
}

// The model over a whole session, one key per wait, with a hook that may
// meddle with the host before the model looks.
struct Session {
    DrillCounts counts;
    std::string failure;
};

Session watch(const char* script, const std::function<void(std::size_t key, ScriptHost&)>& meddle = {}) {
    const std::vector<KeyEvent> keys = keys_of(script);
    Session session;
    WatchedRun run;
    DrillModel model(session.counts);
    std::size_t next = 0;
    std::optional<KeyEvent> given;
    run.at_wait([&](const Services& s, ScriptHost& host) {
        if (meddle && given) meddle(next - 1, host);
        model.at_wait(s, host, given);
        given.reset();
        if (next == keys.size()) return;
        given = keys[next++];
        model.before_key(s, *given);
        host.add_key(*given);
    });
    try {
        run.run();
    } catch (const ModelFailure& f) {
        session.failure = f.what;
    }
    return session;
}

TEST(DrillModelOracle, ForetellsPlainEntriesAndChecksTheirPoints) {
    const Session s = watch("13{Enter}-5{Enter}A2,5{Enter}" "99999999999999999999999999999999999999999{Enter}"
                            "11.5{Enter}-11{Enter}9{Enter}8{Enter}N");
    EXPECT_EQ(s.failure, "");
    EXPECT_EQ(s.counts.points_plotted, 2u);
    EXPECT_EQ(s.counts.points_checked, 2u);
    EXPECT_EQ(s.counts.refusals, 2u);
    EXPECT_EQ(s.counts.refusals_overflow, 1u);
    EXPECT_EQ(s.counts.x_out_of_range, 1u);
    EXPECT_EQ(s.counts.y_out_of_range, 1u);
    EXPECT_EQ(s.counts.plain_entries, 7u);  // all but «2,5»
    EXPECT_EQ(s.counts.echoes_checked, 8u);
}

TEST(DrillModelOracle, ABeepTheKeysDidNotGiveIsAFailure) {
    EXPECT_EQ(watch("13{Up}{Enter}").failure, "");
    // The host beeps once more before the model looks at the wait after "3".
    const Session extra = watch("13{Up}{Enter}", [](std::size_t key, ScriptHost& host) {
        if (key == 1) host.beep();
    });
    EXPECT_NE(extra.failure.find("gave 1 beep(s), not 0"), std::string::npos) << extra.failure;
}

}  // namespace
}  // namespace souradnice::testing
