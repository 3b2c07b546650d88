#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "testing/screen_text.h"
#include "support/harness.h"
#include "support/keys.h"

namespace souradnice {
namespace {

using namespace testing::keys;
using testing::chars;
using testing::Harness;

std::vector<KeyEvent> seq(std::initializer_list<std::vector<KeyEvent>> parts) {
    std::vector<KeyEvent> keys;
    for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
    return keys;
}

struct EntryCase {
    const char* name;
    std::vector<KeyEvent> keys;  // Enter follows
    std::string shown;           // row 1 after "? ", trailing blanks left off
    float value;
    int beeps;
};

TEST(InputNumber, EditingKeysChangeTheEntryAndItsEcho) {
    const std::vector<EntryCase> cases = {
        {"plain", chars("123"), "123", 123, 0},
        {"Home overwrites", seq({chars("123"), {home}, chars("9")}), "923", 923, 0},
        {"Home, Ins inserts", seq({chars("123"), {home, ins}, chars("9")}), "9123", 9123, 0},
        {"Home turns insert off", seq({chars("123"), {ins, home}, chars("9")}), "923", 923, 0},
        {"Ins twice is overwrite", seq({chars("123"), {left, ins, ins}, chars("9")}), "129", 129,
         0},
        {"Left ends insert", seq({chars("123"), {ins, left}, chars("9")}), "129", 129, 0},
        {"Ctrl+Left ends insert", seq({chars("12 34"), {ins, ctrl_left}, chars("9")}), "12 94",
         1294, 0},
        {"insert in the middle", seq({chars("123"), {left, left, ins}, chars("45")}), "14523",
         14523, 0},
        {"Backspace at 0 deletes under the cursor",
         seq({chars("123"), {home, backspace}, chars("9")}), "93", 93, 0},
        {"Backspace deletes leftwards", seq({chars("123"), {left, backspace}}), "13", 13, 0},
        {"Ctrl+H is Backspace", seq({chars("12"), chars("\x08")}), "1", 1, 0},
        {"Backspace on nothing", seq({{backspace}, chars("5")}), "5", 5, 0},
        {"Del at the end does nothing", seq({chars("123"), {del}, chars("4")}), "1234", 1234, 0},
        {"Del under the cursor", seq({chars("123"), {home, del}}), "23", 23, 0},
        {"Esc erases all", seq({chars("12"), {esc}, chars("7")}), "7", 7, 0},
        {"Ctrl+U erases all", seq({chars("123\x15"), chars("4")}), "4", 4, 0},
        {"Right at the end types a blank", seq({chars("12"), {right}, chars("3")}), "12 3", 123,
         0},
        {"Left at 0 stays", seq({chars("1"), {left, left}, chars("2")}), "2", 2, 0},
        {"Ctrl+] and Ctrl+\\ move", seq({chars("123\x1d\x1d\x1c"), chars("9")}), "129", 129, 0},
        {"End after Home", seq({chars("12"), {home, end}, chars("3")}), "123", 123, 0},
        {"Ctrl+End erases to the end", seq({chars("1234"), {home, right, ctrl_end}}), "1", 1, 0},
        {"Ctrl+Left to the word's start", seq({chars("1 22 333"), {ctrl_left}, chars("9")}),
         "1 22 933", 122933, 0},
        {"Ctrl+Left over a separator", seq({chars("1 22 333"), {ctrl_left, ctrl_left}, chars("9")}),
         "1 92 333", 192333, 0},
        {"Ctrl+Right to the next word", seq({chars("12 34"), {home, ctrl_right}, chars("9")}),
         "12 94", 1294, 0},
        {"Ctrl+Right at the last word goes to the end",
         seq({chars("12 34"), {home, ctrl_right, ctrl_right}, chars("5")}), "12 345", 12345, 0},
        {"Tab to the next multiple of 8", seq({chars("1"), {tab}, chars("2")}), "1       2", 12,
         0},
        {"Tab on a stop types 8", seq({{tab}, chars("2")}), "        2", 2, 0},
        {"Up and PgUp beep", seq({chars("1"), {up, page_up}, chars("2")}), "12", 12, 2},
        {"F1 does nothing", seq({chars("1"), {f1}, chars("2")}), "12", 12, 0},
        {"Ctrl+G, Ctrl+L, Ctrl+6, Ctrl+- beep", seq({chars("1\x07\x0c\x1e\x1f"), chars("2")}),
         "12", 12, 4},
        {"keys without text vanish", seq({chars("1"), {alt_enter}, chars("\xfd" "2")}), "12", 12,
         0},
        {"Ctrl+J does nothing but end insert",
         seq({chars("12"), {home, ins}, chars("\x0a"), chars("9")}), "92", 92, 0},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.in_graphics_mode();
        h.type(seq({c.keys, {enter}}));
        float v = -1;
        input_number(h.s, v);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(row_trimmed(h.s.screen, 1), "? " + c.shown);
        EXPECT_EQ(row_trimmed(h.s.screen, 2), "");
        EXPECT_EQ(h.s.cursor, (TextCursor{2, 1}));
        EXPECT_EQ(h.host.beeps(), c.beeps);
    }
}

TEST(InputNumber, EnterOnAnEmptyEntryStoresZero) {
    Harness h;
    h.in_graphics_mode();
    h.type({enter});
    float v = 42;
    input_number(h.s, v);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(row_trimmed(h.s.screen, 1), "?");
    EXPECT_EQ(h.s.cursor, (TextCursor{2, 1}));
}

TEST(InputNumber, EnterEndsTheLineFromWhereTheCursorStood) {
    // "? " at 79/80, so the entry runs 1..3 of row 2; Enter on its first cell.
    Harness h;
    h.in_graphics_mode();
    locate(h.s, 1, 79);
    h.type(seq({chars("123"), {home, enter}}));
    float v = 0;
    input_number(h.s, v);
    EXPECT_EQ(v, 123);
    EXPECT_EQ(row_text(h.s.screen, 1, 79, 80), "? ");
    EXPECT_EQ(row_trimmed(h.s.screen, 2), "123");
    EXPECT_EQ(h.s.cursor, (TextCursor{3, 1}));
}

TEST(InputNumber, QuestionMarkInColumn80PutsTheBlankOnTheNextRow) {
    Harness h;
    h.in_graphics_mode();
    locate(h.s, 3, 80);
    h.type(seq({chars("45"), {enter}}));
    float v = 0;
    input_number(h.s, v);
    EXPECT_EQ(v, 45);
    EXPECT_EQ(cell_char(h.s.screen, 3, 80), '?');
    EXPECT_EQ(row_trimmed(h.s.screen, 4), " 45");
}

struct RefusalCase {
    const char* entry;
    std::vector<std::string> rows;  // rows 1.. after the refusal
};

TEST(InputNumber, RefusedEntriesAskAgainAndLeaveTheVariable) {
    const std::vector<RefusalCase> cases = {
        {"2,5", {"? 2,5", "", "Redo from start", "?"}},
        {"5.5%", {"? 5.5%", "", "Type mismatch", "Redo from start", "?"}},
        {"1E39", {"? 1E39", "", "Overflow", "Redo from start", "?"}},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.entry);
        Harness h;
        h.in_graphics_mode();
        h.type(seq({chars(c.entry), {enter}}));
        float v = -1;
        // The new entry waits for keys that never come.
        EXPECT_THROW(input_number(h.s, v), KeysExhausted);
        EXPECT_EQ(v, -1);
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            const int row = static_cast<int>(i) + 1;
            const std::string shown = row_trimmed(h.s.screen, row);
            // The new "? " carries the cursor mark on the cell after it.
            if (i + 1 == c.rows.size())
                EXPECT_EQ(shown.substr(0, 2), "? ");
            else
                EXPECT_EQ(shown, c.rows[i]) << "row " << row;
        }
        EXPECT_EQ(h.s.cursor, (TextCursor{static_cast<std::int16_t>(c.rows.size()), 3}));

        // A good entry afterwards is stored.
        h.type(seq({chars("7"), {enter}}));
        input_number(h.s, v);
        EXPECT_EQ(v, 7);
    }
}

TEST(InputNumber, RefusalOnRow22ScrollsTheWindowOnce) {
    Harness h;
    h.in_graphics_mode();
    print_text(h.s, "top");
    locate(h.s, 2, 1);
    print_text(h.s, "second");
    locate(h.s, 25, 1);
    print_text(h.s, "bottom");
    locate(h.s, 22, 1);
    print_text(h.s, "ZADEJ x ");
    h.type(seq({chars("abc"), {enter}}));
    float v = 0;
    EXPECT_THROW(input_number(h.s, v), KeysExhausted);
    EXPECT_EQ(row_trimmed(h.s.screen, 1), "second");  // "top" is scrolled off
    EXPECT_EQ(row_trimmed(h.s.screen, 21), "ZADEJ x ? abc");
    EXPECT_EQ(row_trimmed(h.s.screen, 22), "");
    EXPECT_EQ(row_trimmed(h.s.screen, 23), "Redo from start");
    EXPECT_EQ(row_text(h.s.screen, 24, 1, 2), "? ");
    EXPECT_EQ(row_trimmed(h.s.screen, 25), "bottom");
    EXPECT_EQ(h.s.cursor, (TextCursor{24, 3}));
}

// Rows 22..24 as the window of typed entries, everything around it striped
// so that any pixel painted, moved or cleared outside the window shows.
struct WindowedHarness : Harness {
    Screen before;
    WindowedHarness() {
        in_graphics_mode();
        for (int y = 0; y < Screen::height; ++y)
            if (y < 21 * 14 || y >= 24 * 14)
                for (int x = 0; x < Screen::width; ++x) s.screen.set_pixel(x, y, Color(1 + y % 15));
        before = s.screen;
        set_text_window(s, 22, 24);
        locate(s, 22, 1);
        print_text(s, "ZADEJ x ");
    }
    ::testing::AssertionResult outside_untouched() const {
        // The rows are contiguous: a quick look first, the pixel only on a fault.
        const auto now = s.screen.pixels();
        const auto was = before.pixels();
        const std::size_t window_begin = 21 * 14 * Screen::width;
        const std::size_t window_end = 24 * 14 * Screen::width;
        if (std::equal(now.begin(), now.begin() + window_begin, was.begin()) &&
            std::equal(now.begin() + window_end, now.end(), was.begin() + window_end))
            return ::testing::AssertionSuccess();
        for (int y = 0; y < Screen::height; ++y) {
            if (y >= 21 * 14 && y < 24 * 14) continue;
            for (int x = 0; x < Screen::width; ++x)
                if (s.screen.pixel(x, y) != before.pixel(x, y))
                    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") changed";
        }
        return ::testing::AssertionSuccess();
    }
};

TEST(InputNumber, RefusalsInAWindowScrollOnlyItsRowsAndAreCounted) {
    const struct {
        const char* name;
        std::vector<std::string> refused;
        std::vector<std::string> rows;  // rows 22..24 while the next entry waits
    } cases[] = {
        {"not a number", {"2,5"}, {"", "Redo from start", "?"}},
        {"type mismatch", {"5.5%"}, {"Type mismatch", "Redo from start", "?"}},
        {"overflow", {"1E39"}, {"Overflow", "Redo from start", "?"}},
        {"several", {"abc", "1E39", "2,5"}, {"", "Redo from start", "?"}},
        {"several, overflow last", {"2,5", "5.5%", "1E39"}, {"Overflow", "Redo from start", "?"}},
        // 100 characters from column 11 cover row 22 and 30 cells of row 23.
        {"wrapped", {std::string(100, 'q')}, {"", "Redo from start", "?"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<KeyEvent> keys;
        for (const std::string& entry : c.refused) keys = seq({keys, chars(entry), {enter}});
        WindowedHarness waiting;
        waiting.type(keys);
        float v = -1;
        EXPECT_THROW(input_number(waiting.s, v), KeysExhausted);
        EXPECT_EQ(v, -1);
        EXPECT_TRUE(waiting.outside_untouched());
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            const int row = 22 + static_cast<int>(i);
            std::string shown = row_trimmed(waiting.s.screen, row);
            if (row == 24) shown = shown.substr(0, 1);  // "?", then the cursor mark
            EXPECT_EQ(shown, c.rows[i]) << "row " << row;
        }
        EXPECT_EQ(waiting.s.cursor, (TextCursor{24, 3}));

        WindowedHarness accepted;
        accepted.type(seq({keys, chars("7"), {enter}}));
        EXPECT_EQ(input_number(accepted.s, v), static_cast<int>(c.refused.size()));
        EXPECT_EQ(v, 7);
        EXPECT_TRUE(accepted.outside_untouched());
        EXPECT_EQ(row_trimmed(accepted.s.screen, 23), "? 7");
        EXPECT_EQ(row_trimmed(accepted.s.screen, 24), "");
        EXPECT_EQ(accepted.s.cursor, (TextCursor{24, 1}));
    }

    // An entry taken at once: none refused.
    WindowedHarness first;
    first.type(seq({chars("-3"), {enter}}));
    float v = 0;
    EXPECT_EQ(input_number(first.s, v), 0);
    EXPECT_EQ(v, -3);
    EXPECT_EQ(row_trimmed(first.s.screen, 22), "ZADEJ x ? -3");
    EXPECT_EQ(first.s.cursor, (TextCursor{23, 1}));
}

// 255 characters from row 22, column 11 need four rows: in a window of
// three the first one scrolls away. The editor still holds it, edits it
// where no one sees it, and never paints outside the window, cursor mark
// included.
TEST(InputNumber, AnEntryTallerThanItsWindowNeverPaintsAboveIt) {
    const std::vector<KeyEvent> typed = seq({chars(std::string(254, '0')), chars("7")});
    WindowedHarness waiting;
    waiting.type(seq({typed, {home}}));
    float v = -1;
    EXPECT_THROW(input_number(waiting.s, v), KeysExhausted);
    EXPECT_TRUE(waiting.outside_untouched());
    // Rows 22..24 hold characters 71..255 (the last row 25 of them); the text
    // cursor stands on the window's top row, in the first character's column.
    EXPECT_EQ(row_text(waiting.s.screen, 22), std::string(80, '0'));
    EXPECT_EQ(row_trimmed(waiting.s.screen, 24), std::string(24, '0') + "7");
    EXPECT_EQ(waiting.s.cursor, (TextCursor{22, 11}));

    // Ins, then "9" at the start: the entry grows to 256 and is refused with
    // a beep; Del there takes the first "0" away instead and the rows move
    // one cell back. Enter from the hidden start ends the line from the
    // window's top row.
    WindowedHarness edited;
    edited.type(seq({typed, {home, ins}, chars("9"), {del, enter}}));
    EXPECT_EQ(input_number(edited.s, v), 0);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(edited.host.beeps(), 1);
    EXPECT_TRUE(edited.outside_untouched());
    EXPECT_EQ(row_trimmed(edited.s.screen, 24), std::string(23, '0') + "7");
    EXPECT_EQ(edited.s.cursor, (TextCursor{23, 1}));
}

// Random editing in the three-row window, entries refused and taken, some
// of them taller than the window, a key per wait: at every wait (the cursor
// mark on the screen) and at the end nothing outside the window has changed.
TEST(InputNumber, RandomEditingInAWindowStaysInsideIt) {
    std::mt19937 rng(20261224);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const std::string printable = "0123456789.-+E& ,%#!abcXYZ\x82\x9f\xa0\xfd";
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::vector<KeyEvent> keys;
        const int n = 50 + pick(400);
        for (int i = 0; i < n; ++i) {
            switch (pick(6)) {
                case 0: case 1:
                    keys.push_back(KeyEvent::character(
                        static_cast<std::uint8_t>(printable[pick(int(printable.size()))])));
                    break;
                case 2: {
                    // Not Ctrl+C (the end) nor Ctrl+T, which rightly paints row 25.
                    int code = pick(32);
                    if (code == 3 || code == 20) code = 0;
                    keys.push_back(KeyEvent::character(static_cast<std::uint8_t>(code)));
                    break;
                }
                case 3:
                    keys.push_back(KeyEvent::extended(static_cast<std::uint8_t>(pick(256))));
                    break;
                case 4:
                    keys = seq({keys, chars(std::string(static_cast<std::size_t>(pick(120)), '0'))});
                    break;
                default:
                    keys.push_back(pick(3) == 0 ? enter : KeyEvent::extended(scan::home));
                    break;
            }
        }
        keys = seq({keys, {esc}, chars("0"), {enter}});

        WindowedHarness h;
        locate(h.s, static_cast<std::int16_t>(22 + pick(3)), static_cast<std::int16_t>(1 + pick(80)));
        h.type(keys);
        h.host.set_delivery(ScriptHost::Delivery::one_per_wait);
        int waits = 0;
        h.host.set_wait_hook([&] {
            ++waits;
            ASSERT_TRUE(h.outside_untouched()) << "wait " << waits;
            ASSERT_GE(h.s.cursor.row, 22);
            ASSERT_LE(h.s.cursor.row, 24);
        });
        float v = -1;
        while (h.host.keys_left() > 0 || !h.s.keys.empty()) ASSERT_NO_THROW(input_number(h.s, v));
        EXPECT_EQ(v, 0);
        EXPECT_GE(waits, n);
        EXPECT_TRUE(h.outside_untouched());
        EXPECT_GE(h.s.cursor.row, 23);
        EXPECT_LE(h.s.cursor.row, 24);
    }
}

TEST(InputNumber, CursorMarkIsABlockOrAHalfBlockInTheCurrentColour) {
    Harness h;
    h.in_graphics_mode();
    set_color(h.s, 14);
    h.type(chars("12"));
    float v = 0;
    EXPECT_THROW(input_number(h.s, v), KeysExhausted);
    EXPECT_EQ(cell_char(h.s.screen, 1, 5), 219);  // overwrite mode, past the end
    EXPECT_EQ(h.s.screen.pixel(32, 0), 14);

    // Insert mode over the "2": the half block is xor-ed into its glyph, so
    // the lower half shows the glyph inverted, in colour 14 ^ 14 = 0.
    Harness g;
    g.in_graphics_mode();
    set_color(g.s, 14);
    g.type(seq({chars("12"), {left, ins}}));
    EXPECT_THROW(input_number(g.s, v), KeysExhausted);
    Glyph expected = glyph_set['2'];
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] ^= glyph_set[220][i];
    EXPECT_EQ(cell_bits(g.s.screen, 1, 4), expected);
    EXPECT_EQ(cell_char(g.s.screen, 1, 5), ' ');
}

// The same keys typed ahead and typed one by one (the mark drawn and taken
// off around every key) leave the same screen.
void expect_mark_leaves_no_trace(const std::vector<KeyEvent>& keys) {
    Harness ahead;
    ahead.in_graphics_mode();
    ahead.type(keys);
    // One key per wait: the editor shows and takes off its mark around every key.
    ScriptHost typing_host(keys);
    typing_host.set_delivery(ScriptHost::Delivery::one_per_wait);
    Services typing(typing_host);
    set_graphics_mode(typing, graphics_mode_640x350);
    float a = 0, b = 0;
    for (;;) {
        bool a_done = false, b_done = false;
        try {
            input_number(ahead.s, a);
        } catch (const KeysExhausted&) {
            a_done = true;
        }
        try {
            input_number(typing, b);
        } catch (const KeysExhausted&) {
            b_done = true;
        }
        ASSERT_EQ(a_done, b_done);
        ASSERT_EQ(a, b);
        ASSERT_EQ(ahead.s.cursor, typing.cursor);
        ASSERT_TRUE(ahead.s.screen == typing.screen);
        ASSERT_EQ(ahead.host.beeps(), typing_host.beeps());
        if (a_done) return;
    }
}

TEST(InputNumber, CursorMarkIsTakenOffBeforeEveryKey) {
    expect_mark_leaves_no_trace(seq({chars("1234"), {left, left, ins}, chars("5"), {backspace},
                                     {home, del, end, ctrl_t, right, esc}, chars("8"), {enter},
                                     chars("x"), {enter}, chars("3")}));
}

TEST(InputNumber, EntryIsLimitedTo255Characters) {
    Harness h;
    h.in_graphics_mode();
    h.type(seq({chars(std::string(256, '0')), {home, ins}, chars("1"), {end, right, tab}, {enter}}));
    float v = -1;
    input_number(h.s, v);
    EXPECT_EQ(v, 0);  // 255 zeros; neither the 256th, the insert, Right nor Tab got in
    EXPECT_EQ(h.host.beeps(), 4);
    // "? " and 255 characters fill rows 1..3 and 17 cells of row 4.
    EXPECT_EQ(row_text(h.s.screen, 1), "? " + std::string(78, '0'));
    EXPECT_EQ(row_text(h.s.screen, 2), std::string(80, '0'));
    EXPECT_EQ(row_text(h.s.screen, 3), std::string(80, '0'));
    EXPECT_EQ(row_trimmed(h.s.screen, 4), std::string(17, '0'));
    EXPECT_EQ(h.s.cursor, (TextCursor{5, 1}));
}

TEST(InputNumber, EntryFillingItsRowMovesTheCursorToTheNextRow) {
    // "? " at 71..72 leaves 8 cells; the 8th character fills column 80 and
    // the cursor waits in column 1 below.
    Harness h;
    h.in_graphics_mode();
    locate(h.s, 5, 71);
    h.type(chars("12345678"));
    float v = 0;
    EXPECT_THROW(input_number(h.s, v), KeysExhausted);
    EXPECT_EQ(row_text(h.s.screen, 5, 71, 80), "? 12345678");
    EXPECT_EQ(h.s.cursor, (TextCursor{6, 1}));
    EXPECT_EQ(cell_char(h.s.screen, 6, 1), 219);
}

TEST(InputNumber, EntryWrappingAtTheBottomScrollsAndStaysEditable) {
    // "? " at 24/70..71: 9 characters fit; the 10th scrolls the window and
    // the entry goes on in row 24 while its start is now on row 23.
    Harness h;
    h.in_graphics_mode();
    locate(h.s, 24, 70);
    h.type(seq({chars("123456789012345"), {home}, chars("9"), {del}, {enter}}));
    float v = 0;
    input_number(h.s, v);
    EXPECT_EQ(v, 93456789012345.f);
    EXPECT_EQ(row_text(h.s.screen, 23, 70, 80), "? 934567890");
    // The deletion moved the rest one cell back and blanked the last cell.
    EXPECT_EQ(row_trimmed(h.s.screen, 24), "12345");
    // Enter stood on the entry's second cell (row 23): the line ends to row 24.
    EXPECT_EQ(h.s.cursor, (TextCursor{24, 1}));
}

TEST(InputNumber, BackspaceAcrossTheRowBoundaryRedrawsBothRows) {
    Harness h;
    h.in_graphics_mode();
    locate(h.s, 10, 75);
    h.type(seq({chars("123456789"), {home, del, del}, chars("\x0e"), {left, backspace}, {enter}}));
    float v = 0;
    input_number(h.s, v);
    EXPECT_EQ(v, 345679);
    EXPECT_EQ(row_text(h.s.screen, 10, 75, 80), "? 3456");
    EXPECT_EQ(row_trimmed(h.s.screen, 11), "79");
    EXPECT_EQ(h.s.cursor, (TextCursor{12, 1}));
}

TEST(InputNumber, ControlCodesCountAsCharactersAndShowTheirGlyphs) {
    Harness h;
    h.in_graphics_mode();
    h.type(seq({chars("1\x01\x04\x0f\x10\x11\x13\x16\x1a"), {enter}}));
    float v = -1;
    EXPECT_THROW(input_number(h.s, v), KeysExhausted);
    EXPECT_EQ(v, -1);
    for (int i = 0; i < 8; ++i) {
        const std::uint8_t code = std::string("\x01\x04\x0f\x10\x11\x13\x16\x1a")[i];
        EXPECT_EQ(cell_bits(h.s.screen, 1, 4 + i), glyph_set[code]) << int(code);
    }
    EXPECT_EQ(row_trimmed(h.s.screen, 3), "Redo from start");
}

TEST(InputNumber, CtrlTTogglesTheFunctionKeyLine) {
    Harness h;
    h.in_graphics_mode();
    h.type(seq({chars("5"), {ctrl_t}, chars("6"), {enter}}));
    float v = 0;
    input_number(h.s, v);
    EXPECT_EQ(v, 56);  // the entry goes on as if nothing happened
    EXPECT_TRUE(h.s.function_key_line);
    const std::string line = "1       2       3       4       5       6       7       8       "
                             "9       10      ";
    EXPECT_EQ(row_text(h.s.screen, 25), line);
    EXPECT_EQ(row_trimmed(h.s.screen, 1), "? 56");

    clear_screen(h.s);
    EXPECT_EQ(row_text(h.s.screen, 25), line);

    h.type(seq({{ctrl_t}, chars("1"), {enter}}));
    input_number(h.s, v);
    EXPECT_FALSE(h.s.function_key_line);
    EXPECT_EQ(row_trimmed(h.s.screen, 25), "");
    EXPECT_EQ(row_trimmed(h.s.screen, 1), "? 1");
}

TEST(InputNumber, CtrlCAndCtrlBreakWriteBreakAtTheEntrysEndAndEndTheProgram) {
    for (const KeyEvent stop : {ctrl_c, KeyEvent::ctrl_break()}) {
        SCOPED_TRACE(stop == ctrl_c ? "Ctrl+C" : "Ctrl+Break");
        Harness h;
        h.in_graphics_mode();
        h.type(seq({chars("12"), {left, left, stop}, chars("9"), {enter}}));
        float v = -1;
        const int status = run_program(h.s, [&](Services& s) { input_number(s, v); });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(v, -1);
        EXPECT_EQ(row_trimmed(h.s.screen, 1), "? 12*Break*");
        EXPECT_TRUE(h.s.keys.empty());
        EXPECT_EQ(h.host.keys_left(), 0u);
        EXPECT_EQ(h.host.display_restores(), 1);
        EXPECT_EQ(h.host.standard_output(), "");
    }
}

// Random keys never break the editor: no crash, the cursor stays on the
// screen, the mark always comes off again, and after any of it Esc gives an
// empty entry that takes exactly 255 characters.
TEST(InputNumber, RandomKeysLeaveTheEditorConsistent) {
    std::mt19937 rng(20241224);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const std::string printable = "0123456789.-+E& ,%#!abcXYZ\x82\x9f\xa0\xfd";

    std::vector<KeyEvent> all;
    for (int round = 0; round < 40; ++round) {
        std::vector<KeyEvent> chaos;
        const int n = 20 + pick(200);
        for (int i = 0; i < n; ++i) {
            switch (pick(4)) {
                case 0: case 1:
                    chaos.push_back(KeyEvent::character(
                        static_cast<std::uint8_t>(printable[pick(int(printable.size()))])));
                    break;
                case 2: {
                    int code = pick(32);
                    if (code == 3 || code == 13) code = 0;  // no break, no Enter here
                    chaos.push_back(KeyEvent::character(static_cast<std::uint8_t>(code)));
                    break;
                }
                default:
                    chaos.push_back(KeyEvent::extended(static_cast<std::uint8_t>(pick(256))));
                    break;
            }
        }
        // Beeps do not depend on where the entry stands, so a fresh run of
        // the chaos alone tells how many of them it made.
        Harness alone;
        alone.in_graphics_mode();
        alone.type(chaos);
        float unused = 0;
        ASSERT_THROW(input_number(alone.s, unused), KeysExhausted);

        Harness h;
        h.in_graphics_mode();
        locate(h.s, static_cast<std::int16_t>(1 + pick(25)), static_cast<std::int16_t>(1 + pick(80)));
        h.type(seq({chaos, {esc}, chars(std::string(300, '0')), {enter}}));
        float v = -1;
        ASSERT_NO_THROW(input_number(h.s, v)) << "round " << round;
        EXPECT_EQ(v, 0);
        EXPECT_EQ(h.host.beeps() - alone.host.beeps(), 300 - 255) << "round " << round;
        EXPECT_GE(h.s.cursor.row, 1);
        EXPECT_LE(h.s.cursor.row, 24);
        EXPECT_EQ(h.s.cursor.column, 1);

        // For the stream below: a few Enters inside, mostly refused entries,
        // and an entry that is taken at the end of the round.
        for (const KeyEvent& key : chaos) {
            all.push_back(key);
            if (pick(40) == 0) all.push_back(enter);
        }
        all.insert(all.end(), {esc, KeyEvent::character('0'), enter});
    }
    // All rounds in one stream on one screen, typed ahead and typed key by key.
    expect_mark_leaves_no_trace(all);
}

}  // namespace
}  // namespace souradnice
