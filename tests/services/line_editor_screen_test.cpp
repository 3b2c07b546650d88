// What the line editor leaves on the screen: cells only where the entry
// changes, the cursor mark while it waits, and where the entry, its end and
// the messages after it land when the entry crosses rows or the bottom.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testing/screen_text.h"
#include "support/harness.h"
#include "support/keys.h"

namespace souradnice {
namespace {

using namespace testing::keys;
using testing::chars;

std::vector<KeyEvent> operator+(std::vector<KeyEvent> a, const std::vector<KeyEvent>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Keys arrive one per wait, as a pupil types; the screen is kept each time
// the editor shows it, that is with the cursor mark on, before each key.
class WatchingHost : public ScriptHost {
public:
    explicit WatchingHost(std::vector<KeyEvent> keys) : ScriptHost(std::move(keys)) {
        set_delivery(Delivery::one_per_wait);
    }
    void present(const Screen& screen) override {
        ScriptHost::present(screen);
        shown.push_back(screen);
    }
    std::vector<Screen> shown;
};

// The screen with the full-block mark of colour c xor-ed into one cell.
Screen with_mark_toggled(Screen screen, TextPos at, Color c) {
    for (int y = 0; y < Screen::cell_height; ++y)
        for (int x = 0; x < Screen::cell_width; ++x) {
            const int px = (at.column - 1) * Screen::cell_width + x;
            const int py = (at.row - 1) * Screen::cell_height + y;
            screen.set_pixel(px, py, static_cast<Color>(screen.pixel(px, py) ^ c));
        }
    return screen;
}

struct Move {
    KeyEvent key;
    std::size_t pos;  // the edit position afterwards
};

struct MovesCase {
    const char* name;
    TextPos prompt;      // where "? " is written
    std::string typed;
    TextPos first_cell;  // the entry's first cell once typed (after any scroll)
    std::vector<Move> moves;
};

TEST(LineEditorScreen, CursorMovesChangeNoCellButTheMark) {
    const std::vector<MovesCase> cases = {
        // 4 cells on row 24, then the window scrolls and the entry goes on below.
        {"across a scrolled row end",
         {24, 75},
         "123456789012",
         {23, 77},
         {{home, 0}, {end, 12}, {left, 11}, {left, 10}, {left, 9}, {left, 8}, {left, 7},
          {right, 8}, {right, 9}, {ctrl_left, 0}, {ctrl_right, 12}, {home, 0}, {right, 1},
          {right, 2}, {right, 3}, {right, 4}, {left, 3}, {KeyEvent::character(14), 12},
          {KeyEvent::character(29), 11}, {KeyEvent::character(11), 0}}},
        // The entry ends in column 80: its end is column 1 of the next row.
        {"an entry that fills its row",
         {5, 71},
         "12345678",
         {5, 73},
         {{home, 0}, {end, 8}, {left, 7}, {right, 8}, {ctrl_left, 0}, {ctrl_right, 8},
          {home, 0}}},
    };
    for (const MovesCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<KeyEvent> keys = chars(c.typed);
        for (const Move& m : c.moves) keys.push_back(m.key);
        keys.push_back(enter);  // from position 0, the last move's
        WatchingHost host(keys);
        Services s(host);
        set_graphics_mode(s, graphics_mode_640x350);
        locate(s, c.prompt.row, c.prompt.column);
        float v = -1;
        input_number(s, v);
        EXPECT_EQ(v, std::stof(c.typed));
        ASSERT_EQ(host.shown.size(), keys.size());

        auto cell_of = [&](std::size_t k) {
            const int n = c.first_cell.column - 1 + static_cast<int>(k);
            return TextPos{static_cast<std::int16_t>(c.first_cell.row + n / 80),
                           static_cast<std::int16_t>(n % 80 + 1)};
        };
        // Shown before the first move: the whole entry, the mark at its end.
        const std::size_t typed = c.typed.size();
        const Screen base = with_mark_toggled(host.shown[typed], cell_of(typed), 15);
        EXPECT_EQ(row_text(base, c.first_cell.row, c.first_cell.column - 2, 80),
                  "? " + c.typed.substr(0, 81 - c.first_cell.column));
        for (std::size_t i = 0; i < c.moves.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << "move " << i);
            const Screen& now = host.shown[typed + 1 + i];
            EXPECT_TRUE(with_mark_toggled(now, cell_of(c.moves[i].pos), 15) == base);
        }
        // Enter rewrote nothing visible and ended the line from the entry's
        // first cell: for an entry on two rows, that is its second row.
        EXPECT_TRUE(s.screen == base);
        EXPECT_EQ(s.cursor, (TextCursor{static_cast<std::int16_t>(c.first_cell.row + 1), 1}));
    }
}

TEST(LineEditorScreen, MarkIsXoredIntoWhatTheCellHoldsAndComesOffAgain) {
    // A line through row 11 in colour 4; the entry "1" at 11/3 leaves the
    // line in the cell after it, which the mark visits and leaves again.
    const std::vector<KeyEvent> moves = {home, end, ctrl_left, ctrl_right, left, right, home};
    WatchingHost host(chars("1") + moves);
    Services s(host);
    set_graphics_mode(s, graphics_mode_640x350);
    const int line_y = 10 * 14 + 6;
    for (int x = 0; x < Screen::width; ++x) s.screen.set_pixel(x, line_y, 4);
    set_color(s, 14);
    locate(s, 11, 1);
    float v = -1;
    EXPECT_THROW(input_number(s, v), KeysExhausted);
    ASSERT_EQ(host.shown.size(), 2 + moves.size());  // one more wait after the last key

    // Column 4 is never written, only marked: the entry is one character long.
    const Screen& after_1 = host.shown[1];
    const Screen& at_home = host.shown.back();
    const int x4 = 3 * 8;
    for (int dy = 0; dy < 14; ++dy) {
        const int y = 140 + dy;
        const Color under = y == line_y ? 4 : 0;
        for (int dx = 0; dx < 8; ++dx) {
            EXPECT_EQ(after_1.pixel(x4 + dx, y), under ^ 14) << dx << ", " << dy;
            EXPECT_EQ(at_home.pixel(x4 + dx, y), under) << dx << ", " << dy;
        }
    }
    // At home the mark stands on the "1": its glyph shows inverted in colour 14.
    Glyph inverted = glyph_set['1'];
    for (auto& row : inverted) row = static_cast<std::uint8_t>(~row);
    EXPECT_EQ(cell_bits(at_home, 11, 3), inverted);
    EXPECT_EQ(at_home.pixel(2 * 8, 140), 14);
}

struct PromptCase {
    std::int16_t column;   // of "? " on row 24
    std::string rows[3];   // rows 22..24 afterwards, trailing blanks left off
};

TEST(LineEditorScreen, PromptEndingAtTheBottomRightScrollsBeforeTheEntry) {
    // "? " crosses or fills the last cell of row 24: the entry starts in
    // column 1 below it, so the window scrolls; Enter ends the line, and the
    // window scrolls again.
    const PromptCase cases[] = {
        {80, {std::string(79, ' ') + "?", " 7", ""}},
        {79, {std::string(78, ' ') + "?", "7", ""}},
    };
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.column);
        testing::Harness h;
        h.in_graphics_mode();
        locate(h.s, 24, c.column);
        h.type(chars("7") + std::vector<KeyEvent>{enter});
        float v = -1;
        input_number(h.s, v);
        EXPECT_EQ(v, 7);
        for (int r = 0; r < 3; ++r) EXPECT_EQ(row_trimmed(h.s.screen, 22 + r), c.rows[r]) << 22 + r;
        EXPECT_EQ(h.s.cursor, (TextCursor{24, 1}));
    }
}

TEST(LineEditorScreen, EntryAfterAPromptEndingInTheLastColumnsOfARow) {
    // "? " ends in column 78, 79 or 80 of row 5: the entry takes the cells
    // left on the row and goes on in column 1 of row 6.
    const struct {
        std::int16_t column;  // of "? "
        std::string row5_end;  // columns 77..80
        std::string row6;
    } cases[] = {
        {77, "? 12", "3"},
        {78, " ? 1", "23"},
        {79, "  ? ", "123"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        testing::Harness h;
        h.in_graphics_mode();
        locate(h.s, 5, c.column);
        h.type(chars("123") + std::vector<KeyEvent>{enter});
        float v = -1;
        input_number(h.s, v);
        EXPECT_EQ(v, 123);
        EXPECT_EQ(row_text(h.s.screen, 5, 77, 80), c.row5_end);
        EXPECT_EQ(row_trimmed(h.s.screen, 6), c.row6);
        EXPECT_EQ(h.s.cursor, (TextCursor{7, 1}));
    }
}

struct BreakCase {
    const char* name;
    std::int16_t column;  // of "? " on row 5
    std::string row5, row6;
};

TEST(LineEditorScreen, BreakIsWrittenAtTheEntrysEndOnItsLastRow) {
    const BreakCase cases[] = {
        {"entry on two rows", 75, "? 1234", "5678*Break*"},
        {"entry ending in column 80", 71, "? 12345678", "*Break*"},
    };
    // Typed one by one, the mark is on the entry's first cell just before the
    // break, and must be off again.
    for (const auto delivery :
         {ScriptHost::Delivery::typed_ahead, ScriptHost::Delivery::one_per_wait}) {
        for (const KeyEvent stop : {ctrl_c, KeyEvent::ctrl_break()}) {
            for (const BreakCase& c : cases) {
                SCOPED_TRACE(::testing::Message()
                             << c.name << (stop == ctrl_c ? ", Ctrl+C" : ", Ctrl+Break")
                             << (delivery == ScriptHost::Delivery::one_per_wait ? ", one by one" : ""));
                testing::Harness h;
                h.host.set_delivery(delivery);
                h.in_graphics_mode();
                locate(h.s, 5, c.column);
                h.type(chars("12345678") + std::vector<KeyEvent>{home, stop});
                float v = -1;
                EXPECT_EQ(run_program(h.s, [&](Services& s) { input_number(s, v); }), 0);
                EXPECT_EQ(v, -1);
                EXPECT_EQ(row_text(h.s.screen, 5, c.column, 80), c.row5);
                EXPECT_EQ(row_trimmed(h.s.screen, 6), c.row6);
                EXPECT_EQ(h.host.display_restores(), 1);
            }
        }
    }
}

struct EnterCase {
    const char* name;
    KeyEvent before_enter;
    int message_row;  // "Redo from start"; the new "? " is on the row below
};

TEST(LineEditorScreen, RefusalOfATwoRowEntryFollowsTheRowWhereEnterWasPressed) {
    // "? " at 5/75: the entry takes 77..80 of row 5 and 1..4 of row 6.
    const EnterCase cases[] = {
        {"Enter on the first row", home, 7},  // the line ends onto row 6
        {"Enter at the end", end, 8},         // the line ends onto row 7
    };
    for (const EnterCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::Harness h;
        h.in_graphics_mode();
        locate(h.s, 5, 75);
        h.type(chars("1234567x") + std::vector<KeyEvent>{c.before_enter, enter});
        float v = -1;
        EXPECT_THROW(input_number(h.s, v), KeysExhausted);
        EXPECT_EQ(v, -1);
        EXPECT_EQ(row_text(h.s.screen, 5, 75, 80), "? 1234");
        EXPECT_EQ(row_trimmed(h.s.screen, 6), "567x");
        for (int r = 7; r < c.message_row; ++r) EXPECT_EQ(row_trimmed(h.s.screen, r), "");
        EXPECT_EQ(row_trimmed(h.s.screen, c.message_row), "Redo from start");
        EXPECT_EQ(row_text(h.s.screen, c.message_row + 1, 1, 2), "? ");
        EXPECT_EQ(h.s.cursor, (TextCursor{static_cast<std::int16_t>(c.message_row + 1), 3}));
    }
}

TEST(LineEditorScreen, FunctionKeyLineIsWrittenInTheCurrentColour) {
    testing::Harness h;
    h.in_graphics_mode();
    set_color(h.s, 10);
    h.type(chars("5") + std::vector<KeyEvent>{ctrl_t} + chars("6") + std::vector<KeyEvent>{enter});
    float v = -1;
    input_number(h.s, v);
    EXPECT_EQ(v, 56);
    // Row 25 holds only colour 10 and 0, and shows the keys' numbers.
    EXPECT_EQ(h.count(10, 0, 336, 639, 349) + h.count(0, 0, 336, 639, 349), 640 * 14);
    EXPECT_GT(h.count(10, 0, 336, 7, 349), 0);
    EXPECT_EQ(row_text(h.s.screen, 25, 73, 75), "10 ");
}


// The function-key line as row 25 shows it: each key's number in 8 cells.
std::string function_key_row() {
    std::string row;
    for (int key = 1; key <= 10; ++key) {
        std::string cell = std::to_string(key);
        row += cell + std::string(8 - cell.size(), ' ');
    }
    return row;
}

struct BottomRowCase {
    const char* name;
    std::int16_t prompt_column;  // of "? " on row 25
    std::vector<KeyEvent> keys;  // all but the final Enter
    TextPos mark;                // where the cursor waits for the Enter
    std::string row_25;          // what row 25 shows then, the mark left out
    float value;
};

TEST(LineEditorScreen, EntryOnRow25StaysOnTheScreenWhenTheFunctionKeyLineChanges) {
    const std::string keys_line = function_key_row();
    const std::string blank(80, ' ');
    const BottomRowCase cases[] = {
        {"line switched on, cursor back over the digit", 1, chars("4") + std::vector{ctrl_t, KeyEvent::character(2)},
         {25, 3}, keys_line.substr(0, 2) + "4" + keys_line.substr(3), 4},
        {"line switched on and off again", 1, chars("4") + std::vector{ctrl_t, ctrl_t, home}, {25, 3},
         "  4" + blank.substr(3), 4},
        {"entry wrapping from row 25 onto row 24", 76, chars("12345") + std::vector{ctrl_t, home},
         {25, 78}, keys_line.substr(0, 77) + "123", 12345},
        {"digits typed over the line after it came on", 40, chars("1") + std::vector{ctrl_t} + chars("23") +
         std::vector{left, left}, {25, 43}, keys_line.substr(0, 41) + "123" + keys_line.substr(44), 123},
    };
    for (const BottomRowCase& c : cases) {
        WatchingHost host(c.keys + std::vector<KeyEvent>{enter});
        Services s(host);
        set_graphics_mode(s, graphics_mode_640x350);
        set_color(s, 4);
        locate(s, 25, c.prompt_column);
        float v = -1;
        input_number(s, v);
        EXPECT_EQ(v, c.value) << c.name;
        ASSERT_EQ(host.shown.size(), c.keys.size() + 1) << c.name;
        const Screen before_enter = with_mark_toggled(host.shown.back(), c.mark, 4);
        EXPECT_EQ(row_text(before_enter, 25), c.row_25) << c.name;
        // Enter rewrites the entry where the screen already shows it; row 25
        // does not scroll.
        EXPECT_EQ(row_text(s.screen, 25), c.row_25) << c.name;
    }
}

}  // namespace
}  // namespace souradnice
