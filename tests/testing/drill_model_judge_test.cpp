// The storm's judge is only as good as what it looks at: here each thing it
// reads off the screen is spoiled on a screen the drill really drew, one at
// a time, and the judge must fail there. Sessions are typed one key per wait,
// as the storm types them, and judged as the storm judges them.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "headless/key_script.h"
#include "testing/screen_text.h"
#include "headless/watched_run.h"
#include "core/cells.h"
#include "core/glyphs.h"
#include "testing/drill_model.h"

namespace souradnice::testing {
namespace {

// What the judge is shown differs from what the drill drew: at wait number
// `at` (0 is the first wait) or, with at_the_end, once the program has ended.
using Meddle = std::function<void(Services& s, ScriptHost& host)>;
constexpr int at_the_end = -2;

// The storm's checks over one run: every wait, the echo before each Enter,
// the run's end and the key it ended on. Empty when all held.
std::string judge(const char* script, int at = -1, const Meddle& meddle = {}) {
    const KeyScript parsed = parse_key_script(script);
    EXPECT_TRUE(parsed.ok()) << script;
    DrillCounts counts;
    DrillModel model(counts);
    WatchedRun run;
    std::size_t next = 0;
    int waits = 0;
    std::optional<KeyEvent> given;
    run.at_wait([&](const Services& s, ScriptHost& host) {
        // The run's own services, handed out read-only to the hook.
        if (meddle && waits == at) meddle(const_cast<Services&>(s), host);
        ++waits;
        model.at_wait(s, host, given);
        given.reset();
        if (next == parsed.keys.size()) return;
        given = parsed.keys[next++];
        model.before_key(s, *given);
        host.add_key(*given);
    });
    try {
        const WatchedRun::Result result = run.run();
        if (meddle && at == at_the_end) meddle(const_cast<Services&>(run.services()), run.host());
        check_run_end(run.host(), run.services(), result.ended);
        if (result.ended) model.at_end(run.services(), *given);
    } catch (const ModelFailure& failure) {
        return failure.what;
    }
    return {};
}

TextPos cell(int row, int column) {
    return {static_cast<std::int16_t>(row), static_cast<std::int16_t>(column)};
}

Meddle blank_cell(int row, int column) {
    return [=](Services& s, ScriptHost&) { draw_glyph(s.screen, cell(row, column), glyph_set[' '], 0); };
}

Meddle recolour_cell(int row, int column, Color c) {
    return [=](Services& s, ScriptHost&) {
        draw_glyph(s.screen, cell(row, column), cell_bits(s.screen, cell(row, column)), c);
    };
}

Meddle another_glyph(int row, int column, char b) {
    return [=](Services& s, ScriptHost&) {
        const Color c = s.screen.pixel((column - 1) * 8 + 3, (row - 1) * 14 + 6);
        draw_glyph(s.screen, cell(row, column), glyph_set[static_cast<std::uint8_t>(b)], c ? c : 15);
    };
}

Meddle pixel(int x, int y, Color c) {
    return [=](Services& s, ScriptHost&) { s.screen.set_pixel(x, y, c); };
}

// The first cell of the row that shows `text` in `colour`, found on the
// screen the drill drew.
Meddle blank_first_cell_of(const char* text, Color colour) {
    return [=](Services& s, ScriptHost&) {
        for (int row = 1; row <= 25; ++row)
            if (text_is(s.screen, row, 1, text, colour)) {
                draw_glyph(s.screen, cell(row, 1), glyph_set[' '], 0);
                return;
            }
        ADD_FAILURE() << "no «" << text << "» on the screen";
    };
}

// One point plotted: menu (wait 0), the x entry (1, 2), the y entry (3 to
// 5), the next-point question (6), the menu question (7), the menu (8), key 3.
constexpr const char* plotting = "13{Enter}-5{Enter}NA3";
// One reading pass and another: menu (0), the wait for a key (1), the repeat
// question (2), the wait (3), the question (4), the menu (5), key 3.
constexpr const char* reading = "2 A N3";

// The point (3, -5): pixel (392, 245); its label «[ 3;-5]» on row 17 from
// column 49; the guide lines from it to x = 320 and to y = 175.
TEST(StormJudge, FailsOnEveryRegionItReadsWhenItIsWrong) {
    ASSERT_EQ(judge(plotting), "");
    ASSERT_EQ(judge(reading), "");
    const struct {
        const char* what;
        const char* script;
        int at;
        Meddle meddle;
    } cases[] = {
        // Where it waits, read off the screen.
        {"menu: the 3 of «3.»", plotting, 0, blank_cell(16, 6)},
        {"menu: the point of «3.»", plotting, 0, blank_cell(16, 7)},
        {"menu: «3.» in another colour", plotting, 8, recolour_cell(16, 6, 2)},
        {"next-point question: Z", plotting, 6, blank_cell(23, 1)},
        {"next-point question: A", plotting, 6, another_glyph(23, 2, 'B')},
        {"next-point question: D", plotting, 6, blank_cell(23, 3)},
        {"next-point question in another colour", plotting, 6, recolour_cell(23, 2, 13)},
        {"menu question: N", plotting, 7, blank_cell(23, 1)},
        {"menu question in another colour", plotting, 7, recolour_cell(23, 1, 13)},
        {"reading wait: Z", reading, 1, blank_cell(23, 1)},
        {"reading wait: P", reading, 3, another_glyph(23, 3, 'X')},
        {"reading wait in another colour", reading, 1, recolour_cell(23, 3, 13)},
        {"repeat question: U", reading, 2, blank_cell(23, 1)},
        {"repeat question in another colour", reading, 4, recolour_cell(23, 1, 2)},
        // The echo of an entry, checked at Enter.
        {"echo: a digit typed", plotting, 2, another_glyph(22, 27, '4')},
        {"echo: the «?» before it", plotting, 2, blank_cell(22, 25)},
        {"echo: the cursor mark", "112{Left}{Enter}", 4, another_glyph(22, 28, '2')},
        {"echo: the overwrite mark in insert mode", "112{Left}{Ins}{Enter}", 5,
         [](Services& s, ScriptHost&) {
             xor_glyph(s.screen, cell(22, 28), glyph_set[220], 7);
             xor_glyph(s.screen, cell(22, 28), glyph_set[219], 7);
         }},
        {"echo: the y's minus", plotting, 5, another_glyph(22, 66, ' ')},
        // Where Enter led.
        {"refusal: «Redo from start» gone", "12,5{Enter}", 5, blank_first_cell_of("Redo from start", 7)},
        {"overflow: «Redo from start» gone", "1" "99999999999999999999999999999999999999999" "{Enter}", 43,
         blank_first_cell_of("Redo from start", 7)},
        {"refusal: the x prompt gone from row 22", "12,5{Enter}", 5, blank_cell(22, 1)},
        {"refusal of a y: the y prompt gone from row 22", "13{Enter}2,5{Enter}", 7, blank_cell(22, 40)},
        {"x asked again, cursor at the y", "112{Enter}", 4,
         [](Services& s, ScriptHost&) { s.cursor = {22, 66}; }},
        {"y asked, cursor at the x", "15{Enter}", 3, [](Services& s, ScriptHost&) { s.cursor = {22, 27}; }},
        // The point drawn: label, cross, guide lines.
        {"label: its bracket", plotting, 6, blank_cell(17, 49)},
        {"label: a digit", plotting, 6, another_glyph(17, 51, '4')},
        {"label: the last bracket", plotting, 6, blank_cell(17, 55)},
        {"label in another colour", plotting, 6, recolour_cell(17, 52, 7)},
        {"cross: top left end", plotting, 6, pixel(390, 243, 0)},
        {"cross: bottom right end", plotting, 6, pixel(394, 247, 0)},
        {"cross: top right end", plotting, 6, pixel(394, 243, 0)},
        {"cross: bottom left end", plotting, 6, pixel(390, 247, 0)},
        {"cross: beside the centre", plotting, 6, pixel(391, 244, 7)},
        {"cross: its centre in the cross's colour", plotting, 6, pixel(392, 245, 13)},
        {"vertical guide: at the point", plotting, 6, pixel(392, 244 - 3, 0)},
        {"vertical guide: at the x axis", plotting, 6, pixel(392, 175, 15)},
        {"vertical guide: half way", plotting, 6, pixel(392, 210, 0)},
        {"horizontal guide: at the y axis", plotting, 6, pixel(320, 245, 15)},
        {"horizontal guide: half way", plotting, 6, pixel(356, 245, 0)},
        {"horizontal guide: by the point", plotting, 6, pixel(388, 245, 0)},
        // Every wait: an empty queue, the cursor on the grid.
        {"a key left in the queue", plotting, 3,
         [](Services& s, ScriptHost&) { s.keys.push(KeyEvent::character('7')); }},
        {"cursor below the grid", plotting, 4, [](Services& s, ScriptHost&) { s.cursor = {26, 1}; }},
        {"cursor above the grid", plotting, 4, [](Services& s, ScriptHost&) { s.cursor = {0, 1}; }},
        {"cursor right of the grid", plotting, 4, [](Services& s, ScriptHost&) { s.cursor = {22, 81}; }},
        {"cursor left of the grid", plotting, 4, [](Services& s, ScriptHost&) { s.cursor = {22, 0}; }},
        // The end: a cleared screen after key 3, nothing on standard output,
        // the display restored once, no key left.
        {"key 3 leaves a pixel on row 1", plotting, at_the_end, pixel(0, 0, 1)},
        {"key 3 leaves a pixel on row 24", plotting, at_the_end, pixel(639, 24 * 14 - 1, 1)},
        {"key 3 leaves a cell on row 12", reading, at_the_end, another_glyph(12, 40, 'x')},
        {"a run-time error report", plotting, at_the_end,
         [](Services&, ScriptHost& host) { host.write_stdout("Illegal function call\r\n"); }},
        {"the display restored twice", reading, at_the_end,
         [](Services&, ScriptHost& host) { host.restore_display(); }},
        {"a key left at the end", reading, at_the_end,
         [](Services& s, ScriptHost&) { s.keys.push(KeyEvent::character('3')); }},
    };
    for (const auto& c : cases) EXPECT_NE(judge(c.script, c.at, c.meddle), "") << c.what;
}

// The end's own checks hold only where the key may end the program.
TEST(StormJudge, AnEndIsJudgedByWhereItCameAndTheKey) {
    // The storm's run ends through the keys; here the drill's own end is
    // taken as if each of these keys had made it.
    const struct {
        const char* script;  // up to the wait the key is given at
        KeyEvent key;
        bool may_end;
    } cases[] = {
        {"", KeyEvent::character('3'), true},
        {"", KeyEvent::character('1'), false},
        {"1", KeyEvent::character(3), true},         // Ctrl+C in an entry
        {"1", KeyEvent::ctrl_break(), true},
        {"1", KeyEvent::character('3'), false},
        {"13{Enter}-5{Enter}", KeyEvent::character(3), false},  // at a question
        {"2", KeyEvent::character(3), false},
    };
    for (const auto& c : cases) {
        const KeyScript parsed = parse_key_script(c.script);
        DrillCounts counts;
        DrillModel model(counts);
        WatchedRun run;
        std::size_t next = 0;
        std::optional<KeyEvent> given;
        run.at_wait([&](const Services& s, ScriptHost& host) {
            model.at_wait(s, host, given);
            given.reset();
            if (next == parsed.keys.size()) return;
            given = parsed.keys[next++];
            host.add_key(*given);
        });
        run.run();
        std::string failure;
        try {
            model.at_end(run.services(), c.key);
        } catch (const ModelFailure& f) {
            failure = f.what;
        }
        // Key 3 at the menu is checked against a cleared screen too: the
        // menu is not one, so only the other keys may pass here.
        const bool key_3_at_menu = c.key == KeyEvent::character('3') && std::string(c.script).empty();
        EXPECT_EQ(failure.empty(), c.may_end && !key_3_at_menu) << c.script << " key " << int{c.key.code};
        if (key_3_at_menu) {
            EXPECT_NE(failure.find("not cleared"), std::string::npos) << failure;
        }
    }
}

}  // namespace
}  // namespace souradnice::testing
