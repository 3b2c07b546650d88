/*
 * Checks the text side of the screen: glyphs, graphics mode, colour, cursor, cell painting, the
 * fit rule, line ends with their scroll, the text window, tabs and the function-key line. Most
 * tests drive the functions through the state h.s and then read back the cursor and the pixels.
 * Text positions count from 1 and pixels from 0, and column 81 stands for a full row whose line
 * break is still to come. Order matters in the set-up, because the first switch to graphics mode
 * clears the screen and resets colour and window.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/harness.h"

namespace souradnice {
namespace {

using testing::Harness;

// Cells of 8 by 14 pixels make 80 columns and 25 rows on the 640 by 350 screen.
constexpr int cell_w = Screen::cell_width;
constexpr int cell_h = Screen::cell_height;

// Whether the cell shows byte b in colour c, every other pixel being 0.
::testing::AssertionResult cell_shows(const Screen& screen, TextPos pos, std::uint8_t b,
                                      Color c) {
    // Cell (5, 80), for example, starts at pixel (632, 56).
    const int x0 = (pos.column - 1) * cell_w;
    const int y0 = (pos.row - 1) * cell_h;
    for (int dy = 0; dy < cell_h; ++dy) {
        for (int dx = 0; dx < cell_w; ++dx) {
            // A glyph holds one byte per pixel row, its highest bit at the left, so dx 0 tests
            // 0x80 and dx 7 tests 0x01.
            const bool set = glyph_set[b][static_cast<std::size_t>(dy)] & (0x80 >> dx);
            const Color want = set ? c : 0;
            const Color got = screen.pixel(x0 + dx, y0 + dy);
            if (got != want)
                return ::testing::AssertionFailure()
                       << "cell (" << pos.row << ", " << pos.column << ") pixel (" << dx << ", "
                       << dy << ") is " << int(got) << ", not " << int(want);
        }
    }
    return ::testing::AssertionSuccess();
}

// A screen where every pixel row has its own colour (never 0), so that any
// pixel moved, cleared or repainted shows.
void fill_striped(Screen& screen) {
    // The colours repeat every 15 rows while a text row is 14 high, so a shift by one text row
    // changes the colour everywhere: y 0 has 1 and y 14 has 15.
    for (int y = 0; y < Screen::height; ++y)
        for (int x = 0; x < Screen::width; ++x) screen.set_pixel(x, y, Color(1 + y % 15));
}

// Passes only if the call throws a RuntimeError with both the expected message and the name of the
// refusing function. A call that returns is recorded as a failure without ending the test.
void expect_error(const std::function<void()>& call, const std::string& where) {
    try {
        call();
        ADD_FAILURE() << "no run-time error from " << where;
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.message, illegal_function_call);
        EXPECT_EQ(e.where, where);
    }
}

// ---- Glyph set ----

TEST(GlyphSet, SpaceAndTheCursorBlocks) {
    EXPECT_EQ(glyph_set[32], Glyph{});
    Glyph full;
    full.fill(0xFF);
    EXPECT_EQ(glyph_set[219], full);
    Glyph lower_half{};
    for (std::size_t i = 7; i < 14; ++i) lower_half[i] = 0xFF;
    EXPECT_EQ(glyph_set[220], lower_half);
}

TEST(GlyphSet, CzechLettersSitAtTheirCodePageBytes) {
    // An accented small letter is its base letter with marks above it, so a
    // byte holding the wrong letter shows up in the lower rows.
    const std::pair<char32_t, char> letters[] = {
        {U'á', 'a'}, {U'č', 'c'}, {U'é', 'e'}, {U'ě', 'e'}, {U'í', 'i'},
        {U'ň', 'n'}, {U'ó', 'o'}, {U'ř', 'r'}, {U'š', 's'}, {U'ú', 'u'},
        {U'ů', 'u'}, {U'ý', 'y'}, {U'ž', 'z'},
    };
    for (const auto& [letter, base] : letters) {
        SCOPED_TRACE(static_cast<unsigned>(letter));
        const auto byte = unicode_to_cp852(letter);
        ASSERT_TRUE(byte.has_value());
        ASSERT_GE(*byte, 128);
        EXPECT_EQ(cp852_to_unicode(*byte), letter);
        const Glyph& accented = glyph_set[*byte];
        const Glyph& plain = glyph_set[static_cast<std::uint8_t>(base)];
        // From row 5 down the two glyphs must agree; rows 0 to 4 may hold marks and must differ
        // somewhere.
        for (std::size_t row = 5; row < 14; ++row) EXPECT_EQ(accented[row], plain[row]) << row;
        bool mark = false;
        for (std::size_t row = 0; row < 5; ++row) mark |= accented[row] != plain[row];
        EXPECT_TRUE(mark);
    }
}

// ---- Mode, colour and cursor ----

TEST(SetGraphicsMode, FirstCallClearsAndSetsWhiteKeepingTheCursor) {
    Harness h;
    fill_striped(h.s.screen);
    locate(h.s, 7, 33);
    set_graphics_mode(h.s, 9);
    EXPECT_TRUE(h.s.graphics_mode);
    EXPECT_EQ(h.count(0), Screen::width * Screen::height);
    EXPECT_EQ(h.s.foreground, 15);
    EXPECT_EQ(h.s.cursor, (TextCursor{7, 33}));
}

TEST(SetGraphicsMode, SecondCallChangesNothing) {
    Harness h;
    h.in_graphics_mode();
    set_color(h.s, 2);
    clear_screen(h.s);
    set_graphics_mode(h.s, 9);
    set_color(h.s, 14);
    EXPECT_EQ(h.count(0), Screen::width * Screen::height);
    EXPECT_EQ(h.s.cursor, (TextCursor{1, 1}));
    EXPECT_EQ(h.s.foreground, 14);

    // A drawn line and the cursor survive another switch.
    for (int x = 10; x < 300; ++x) h.s.screen.set_pixel(x, 100, 14);
    // A cursor away from home and a colour other than 15 make a repeated first-time set-up
    // visible.
    locate(h.s, 12, 40);
    const Screen before = h.s.screen;
    set_graphics_mode(h.s, 9);
    EXPECT_TRUE(h.s.screen == before);
    EXPECT_EQ(h.s.cursor, (TextCursor{12, 40}));
    EXPECT_EQ(h.s.foreground, 14);
}

TEST(SetGraphicsMode, OtherModesAreIllegal) {
    for (bool in_mode : {false, true}) {
        for (std::int16_t mode : {0, 1, 8, 10, 12, -1, -32768, 32767}) {
            SCOPED_TRACE(mode);
            Harness h;
            if (in_mode) h.in_graphics_mode();
            // Set after the switch, which would have cleared it; the pixel then shows that a
            // refused mode does not blank the screen.
            h.s.screen.set_pixel(3, 3, 5);
            expect_error([&] { set_graphics_mode(h.s, mode); }, "set_graphics_mode");
            EXPECT_EQ(h.s.graphics_mode, in_mode);
            EXPECT_EQ(h.s.screen.pixel(3, 3), 5);
            // 15 is what the first successful switch sets; 7 is the colour before it, which a
            // refusal must keep.
            EXPECT_EQ(h.s.foreground, in_mode ? 15 : 7);
        }
    }
}

TEST(Locate, AcceptsTheWholeGridIncludingRow25) {
    Harness h;
    h.in_graphics_mode();
    for (TextCursor to : {TextCursor{25, 1}, TextCursor{1, 80}, TextCursor{25, 80},
                          TextCursor{13, 41}}) {
        locate(h.s, to.row, to.column);
        EXPECT_EQ(h.s.cursor, to);
    }
    EXPECT_EQ(h.count(0), Screen::width * Screen::height);
}

TEST(Locate, OutsideTheGridIsIllegalAndChangesNothing) {
    const TextPos bad[] = {{0, 5},  {26, 1},      {1, 81},      {1, 0},
                           {-1, 1}, {-32768, 1},  {1, -32768},  {32767, 32767}};
    for (TextPos p : bad) {
        SCOPED_TRACE(::testing::Message() << p.row << ", " << p.column);
        Harness h;
        h.in_graphics_mode();
        locate(h.s, 3, 4);
        expect_error([&] { locate(h.s, p.row, p.column); }, "locate");
        EXPECT_EQ(h.s.cursor, (TextCursor{3, 4}));
    }
}

TEST(SetColor, OutsideThePaletteIsIllegalAndChangesNothing) {
    // 256 would turn into the legal colour 0 if it were cut to eight bits before the range check.
    for (std::int16_t c : {16, -1, 255, 256, -32768, 32767}) {
        SCOPED_TRACE(c);
        Harness h;
        h.in_graphics_mode();
        set_color(h.s, 4);
        expect_error([&] { set_color(h.s, c); }, "set_color");
        EXPECT_EQ(h.s.foreground, 4);
    }
    Harness h;
    h.in_graphics_mode();
    set_color(h.s, 0);
    EXPECT_EQ(h.s.foreground, 0);
    set_color(h.s, 15);
    EXPECT_EQ(h.s.foreground, 15);
}

// ---- Cells ----

TEST(PaintCell, ReplacesEveryPixelOfTheCellAndNothingElse) {
    const TextPos cells[] = {{1, 1}, {25, 80}, {12, 37}};
    for (TextPos pos : cells) {
        // A letter, a byte above 127 and the blank, which has to erase the cell though its glyph
        // has no set pixel.
        for (std::uint8_t b : {std::uint8_t{'A'}, std::uint8_t{159}, std::uint8_t{32}}) {
            SCOPED_TRACE(::testing::Message() << pos.row << ", " << pos.column << " byte " << int(b));
            Harness h;
            h.in_graphics_mode();
            h.s.screen.fill(6);  // lines and earlier text under the cell
            paint_cell(h.s.screen, pos, b, 14);
            EXPECT_TRUE(cell_shows(h.s.screen, pos, b, 14));
            // No pixel of the cell keeps colour 6; every pixel outside it does.
            EXPECT_EQ(h.count(6), Screen::width * Screen::height - cell_w * cell_h);
            // Both corners are inclusive: cell (12, 37) covers x 288 to 295 and y 154 to 167.
            EXPECT_EQ(h.count(6, (pos.column - 1) * 8, (pos.row - 1) * 14, pos.column * 8 - 1,
                              pos.row * 14 - 1),
                      0);
        }
    }
}

TEST(PaintCell, BitSevenIsTheLeftmostPixel) {
    // The lower half block lights rows 7..13 only; the full block all 112.
    Harness h;
    h.in_graphics_mode();
    paint_cell(h.s.screen, {2, 3}, 220, 9);
    // Cell (2, 3) spans y 14 to 27. Its upper seven rows stay dark, and the lower seven light 7 *
    // 8 = 56 pixels.
    EXPECT_EQ(h.count(9, 16, 14, 23, 20), 0);
    EXPECT_EQ(h.count(9, 16, 21, 23, 27), 56);
    paint_cell(h.s.screen, {2, 4}, 219, 9);
    EXPECT_EQ(h.count(9, 24, 14, 31, 27), 112);
    // "L" has its upright at the left: the cell's first column is lit, its last is not.
    paint_cell(h.s.screen, {3, 1}, 'L', 9);
    EXPECT_GT(h.count(9, 1, 28, 1, 41), 5);
    EXPECT_EQ(h.count(9, 7, 28, 7, 41), 0);
}

TEST(PaintCell, OutsideTheGridOrPaletteIsIllegal) {
    Harness h;
    h.in_graphics_mode();
    const Screen before = h.s.screen;
    for (TextPos p : {TextPos{0, 1}, TextPos{26, 1}, TextPos{1, 0}, TextPos{1, 81},
                      TextPos{-32768, -32768}})
        expect_error([&] { paint_cell(h.s.screen, p, 'A', 15); }, "paint_cell");
    expect_error([&] { paint_cell(h.s.screen, {1, 1}, 'A', 16); }, "paint_cell");
    EXPECT_TRUE(h.s.screen == before);
}

TEST(PutChar, FillsColumn80ThenWrapsOnTheNextCharacter) {
    Harness h;
    h.in_graphics_mode();
    set_color(h.s, 11);
    locate(h.s, 5, 80);
    put_char(h.s, 'X');
    EXPECT_TRUE(cell_shows(h.s.screen, {5, 80}, 'X', 11));
    // Filling column 80 leaves the cursor in column 81 instead of wrapping at once. The row break
    // happens when the next character needs a cell, so a full row at the bottom does not scroll
    // early.
    EXPECT_EQ(h.s.cursor, (TextCursor{5, 81}));
    EXPECT_EQ(h.count(0, 0, 70, 639, 83), 640 * 14);  // row 6 untouched so far
    put_char(h.s, 'Y');
    EXPECT_TRUE(cell_shows(h.s.screen, {6, 1}, 'Y', 11));
    EXPECT_EQ(h.s.cursor, (TextCursor{6, 2}));
}

// ---- print_text and the fit rule ----

TEST(PrintText, EightyBytesFromColumn1EndOneRowDown) {
    Harness h;
    h.in_graphics_mode();
    const std::string text(80, '#');
    locate(h.s, 3, 1);
    print_text(h.s, text);
    EXPECT_EQ(h.s.cursor, (TextCursor{3, 81}));
    for (std::int16_t c = 1; c <= 80; ++c) EXPECT_TRUE(cell_shows(h.s.screen, {3, c}, '#', 15));
    // From column 81 the line end moves down one row, not two: the full row has not been broken
    // yet.
    end_line(h.s);
    EXPECT_EQ(h.s.cursor, (TextCursor{4, 1}));

    // A second harness runs the same text with the line end requested in the call; screen and
    // cursor must match the two-step form.
    Harness g;
    g.in_graphics_mode();
    locate(g.s, 3, 1);
    print_text(g.s, text, Then::end_line);
    EXPECT_EQ(g.s.cursor, (TextCursor{4, 1}));
    EXPECT_TRUE(g.s.screen == h.s.screen);
}

TEST(PrintText, FitRuleMovesATextThatDoesNotFit) {
    struct Case {
        std::int16_t column;
        int length;
        TextCursor first_cell;  // where the text's first byte lands
    };
    // There are 81 - column cells left. A text moves to the next row if it is longer than that and
    // does not start in column 1: column 75 leaves 6, so 10 bytes move, while column 73 leaves 8
    // and 8 bytes stay.
    const Case cases[] = {
        {73, 8, {10, 73}},   // exactly fills 73..80
        {75, 10, {11, 1}},   // six cells left: to the next row
        {2, 80, {11, 1}},    // 79 cells left
        {1, 100, {10, 1}},   // column 1 never moves; the text continues below
        {80, 1, {10, 80}},
        {80, 2, {11, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "column " << c.column << " length " << c.length);
        Harness h;
        h.in_graphics_mode();
        locate(h.s, 10, c.column);
        std::string text;
        for (int i = 0; i < c.length; ++i) text += char('A' + i % 26);
        print_text(h.s, text);
        EXPECT_TRUE(cell_shows(h.s.screen, {c.first_cell.row, c.first_cell.column}, 'A', 15));
        // The cursor stands behind the text, cell after cell in reading order.
        const int end = (c.first_cell.row - 1) * 80 + c.first_cell.column - 1 + c.length;
        // end counts the cells before the cursor from the top left. Length 10 from (11, 1) gives
        // 810, so row 11, column 11. Length 8 from (10, 73) gives 800, an exact multiple of 80,
        // which means row 10 and the waiting column 81, not row 11, column 1.
        const TextCursor want = end % 80 == 0
                                    ? TextCursor{std::int16_t(end / 80), 81}
                                    : TextCursor{std::int16_t(end / 80 + 1), std::int16_t(end % 80 + 1)};
        EXPECT_EQ(h.s.cursor, want);
        if (c.first_cell.row == 11) {  // moved: nothing painted on row 10
            EXPECT_EQ(h.count(0, 0, 126, 639, 139), 640 * 14);
        }
    }
}

TEST(EnsureFit, CellsLeftOnTheRow) {
    struct Case {
        std::int16_t column;
        int n;
        bool moves;
    };
    // Column 40 leaves 41 cells, the largest n that stays. Column 81 leaves none, so 0 stays and 1
    // moves. Column 1 stays even for 500, because a new row would offer no more room. A negative n
    // asks for nothing.
    const Case cases[] = {
        {73, 8, false}, {75, 10, true}, {1, 500, false}, {81, 0, false},
        {81, 1, true},  {40, 41, false}, {40, 42, true},  {2, -5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "column " << c.column << " n " << c.n);
        Harness h;
        h.in_graphics_mode();
        // Set directly, since locate refuses column 81.
        h.s.cursor = {10, c.column};
        ensure_fit(h.s, c.n);
        const TextCursor want = c.moves ? TextCursor{11, 1} : TextCursor{10, c.column};
        EXPECT_EQ(h.s.cursor, want);
    }
}

TEST(PrintText, EmptyTextChangesNothingEvenInColumn81) {
    Harness h;
    h.in_graphics_mode();
    fill_striped(h.s.screen);
    // Row 24 with a full line is where a stray row break would scroll the screen.
    h.s.cursor = {24, 81};
    const Screen before = h.s.screen;
    print_text(h.s, "");
    EXPECT_EQ(h.s.cursor, (TextCursor{24, 81}));
    EXPECT_TRUE(h.s.screen == before);
}

// ---- end_line and the scroll ----

TEST(EndLine, MovesDownWithoutScrollingAboveRow24) {
    for (std::int16_t row : {1, 12, 23}) {
        SCOPED_TRACE(row);
        Harness h;
        fill_striped(h.s.screen);
        const Screen before = h.s.screen;
        h.s.cursor = {row, 37};
        end_line(h.s);
        EXPECT_EQ(h.s.cursor, (TextCursor{std::int16_t(row + 1), 1}));
        EXPECT_TRUE(h.s.screen == before);
    }
}

TEST(EndLine, OnRow24Or25ScrollsRows1To24AndLeavesRow25) {
    for (std::int16_t row : {24, 25}) {
        SCOPED_TRACE(row);
        Harness h;
        h.in_graphics_mode();
        fill_striped(h.s.screen);
        const Screen before = h.s.screen;
        h.s.cursor = {row, 81};
        end_line(h.s);
        EXPECT_EQ(h.s.cursor, (TextCursor{24, 1}));
        for (int y = 0; y < Screen::height; ++y) {
            // Rows 1..24 move up by 14 pixels, row 24 comes in blank, row 25 stays.
            const int from = y < 322 ? y + 14 : y;
            // 322 is 23 * 14, where text row 24 begins, and 336 is 24 * 14, where row 25 begins.
            const Color want = y < 322 ? before.pixel(0, from) : y < 336 ? 0 : before.pixel(0, y);
            for (int x : {0, 333, 639}) {
                ASSERT_EQ(h.s.screen.pixel(x, y), want) << "x " << x << " y " << y;
            }
        }
        EXPECT_EQ(h.count(0, 0, 322, 639, 335), 640 * 14);
    }
}

TEST(EndLine, TextPastTheLastCellOfRow24ScrollsAndContinuesThere) {
    Harness h;
    h.in_graphics_mode();
    locate(h.s, 1, 1);
    print_text(h.s, "top");
    locate(h.s, 24, 78);
    print_text(h.s, "abc");
    EXPECT_EQ(h.s.cursor, (TextCursor{24, 81}));
    // The waiting row break scrolls first, then d is painted in the emptied row 24; c has moved up
    // to row 23 with its line.
    put_char(h.s, 'd');
    EXPECT_EQ(h.s.cursor, (TextCursor{24, 2}));
    EXPECT_TRUE(cell_shows(h.s.screen, {24, 1}, 'd', 15));
    EXPECT_TRUE(cell_shows(h.s.screen, {23, 80}, 'c', 15));
    EXPECT_EQ(h.count(15, 0, 0, 639, 13), 0);  // "top" scrolled off the screen
}

// ---- the text window ----

// end_line in a window: above its bottom row the cursor moves down and
// nothing is painted; on its bottom row (or below it) the window's rows move
// up by one text row, its bottom row comes in blank and every other row
// stays, pixel for pixel.
TEST(TextWindow, EndLineScrollsTheWindowsRowsOnly) {
    // Covers the cursor above, inside, on the bottom row of and below the window, plus a window
    // one row high and the full default window.
    const struct {
        std::int16_t top, bottom;
        std::int16_t row;    // of the cursor before end_line
        bool scrolls;
    } cases[] = {
        {22, 24, 22, false}, {22, 24, 23, false}, {22, 24, 24, true}, {22, 24, 25, true},
        {22, 24, 5, false},  // above the window: just the next row
        {10, 20, 20, true},  {10, 20, 21, true},  {7, 7, 7, true}, {1, 24, 24, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "window " << c.top << ".." << c.bottom << ", row " << c.row);
        Harness h;
        h.in_graphics_mode();
        // Set after entering graphics mode, whose first switch would put the window back to 1..24.
        set_text_window(h.s, c.top, c.bottom);
        fill_striped(h.s.screen);
        const Screen before = h.s.screen;
        h.s.cursor = {c.row, 40};
        end_line(h.s);
        if (!c.scrolls) {
            EXPECT_EQ(h.s.cursor, (TextCursor{std::int16_t(c.row + 1), 1}));
            EXPECT_TRUE(h.s.screen == before);
            continue;
        }
        // A cursor that began below the window is pulled up to its bottom row.
        EXPECT_EQ(h.s.cursor, (TextCursor{c.bottom, 1}));
        const int top_y = (c.top - 1) * cell_h;
        const int bottom_y = (c.bottom - 1) * cell_h;  // the bottom row's first pixel row
        for (int y = 0; y < Screen::height; ++y) {
            // For the window 22..24 top_y is 294 and bottom_y is 322: rows 294 to 321 take what
            // stood 14 lower, and 322 to 335 are blank. In the one-row window 7..7 both are 84, so
            // nothing is copied and the row is only blanked.
            const bool inside = y >= top_y && y < bottom_y + cell_h;
            const Color want = !inside ? before.pixel(0, y) : y < bottom_y ? before.pixel(0, y + cell_h) : 0;
            for (int x : {0, 333, 639}) ASSERT_EQ(h.s.screen.pixel(x, y), want) << "x " << x << " y " << y;
        }
    }
}

TEST(TextWindow, BoundsOutsideRows1To24AreIllegalAndChangeNothing) {
    // The bounds must lie in 1 to 24 with top not below bottom, so 23..22 is refused although both
    // rows exist.
    const struct {
        std::int16_t top, bottom;
    } cases[] = {{0, 24}, {1, 25}, {23, 22}, {25, 25}, {-1, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.top << ".." << c.bottom);
        Harness h;
        set_text_window(h.s, 22, 24);
        expect_error([&] { set_text_window(h.s, c.top, c.bottom); }, "set_text_window");
        EXPECT_EQ(h.s.window, (TextWindow{22, 24}));
    }
}

TEST(TextWindow, SettingItLeavesTheCursorAndTheGraphicsModeStartsWithTheWholeScreen) {
    Harness h;
    EXPECT_EQ(h.s.window, (TextWindow{1, 24}));
    set_text_window(h.s, 3, 9);
    // Row 12 lies outside the window 3..9; locate is not confined to it.
    locate(h.s, 12, 7);
    set_text_window(h.s, 22, 24);
    EXPECT_EQ(h.s.cursor, (TextCursor{12, 7}));
    set_text_window(h.s, 3, 9);
    h.in_graphics_mode();  // the first switch to the mode
    EXPECT_EQ(h.s.window, (TextWindow{1, 24}));
}

// ---- tab_to ----

TEST(TabTo, MovesByPaintingBlanks) {
    struct Case {
        std::int16_t column;
        std::int16_t n;
        TextCursor after;
        int blanks;  // cells blanked on the cursor's final row
    };
    // An n below 1 counts as 1, and n above 80 is reduced by whole rows of 80: 81 gives 1, 160
    // gives 80, 32767 gives 47. If the target lies left of the cursor, it is reached on the next
    // row: from column 10, tab_to 5 ends at (11, 5) with 4 blanks.
    const Case cases[] = {
        {1, 0, {10, 1}, 0},     {1, 1, {10, 1}, 0},     {1, -3, {10, 1}, 0},
        {1, -32768, {10, 1}, 0}, {1, 6, {10, 6}, 5},    {4, 6, {10, 6}, 2},
        {10, 5, {11, 5}, 4},    {1, 81, {10, 1}, 0},    {5, 81, {11, 1}, 0},
        {1, 160, {10, 80}, 79}, {3, 32767, {10, 47}, 44}, {81, 80, {11, 80}, 79},
        {81, 1, {11, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "column " << c.column << " tab_to " << c.n);
        Harness h;
        h.in_graphics_mode();
        h.s.screen.fill(9);
        h.s.cursor = {10, c.column};
        tab_to(h.s, c.n);
        EXPECT_EQ(h.s.cursor, c.after);
        // After a row change the blanks start in column 1; the rest of the old row is left
        // unpainted.
        const bool same_row = c.after.row == 10;
        const int first = same_row ? c.column : 1;
        // Exactly the cells passed over are blank; the rest of the screen keeps colour 9.
        const int x0 = (first - 1) * 8;
        EXPECT_EQ(h.count(0), c.blanks * cell_w * cell_h);
        if (c.blanks > 0) {
            EXPECT_EQ(h.count(0, x0, (c.after.row - 1) * 14, x0 + c.blanks * 8 - 1,
                              c.after.row * 14 - 1),
                      c.blanks * cell_w * cell_h);
        }
    }
}

// ---- clear_screen and the function-key line ----

TEST(ClearScreen, BlanksEverythingAndHomesTheCursor) {
    Harness h;
    h.in_graphics_mode();
    set_color(h.s, 3);
    fill_striped(h.s.screen);
    locate(h.s, 25, 80);
    clear_screen(h.s);
    EXPECT_EQ(h.count(0), Screen::width * Screen::height);
    EXPECT_EQ(h.s.cursor, (TextCursor{1, 1}));
    EXPECT_EQ(h.s.foreground, 3);
}

void expect_function_key_line(const Screen& screen, Color c) {
    // Labels sit eight columns apart: column 17 gives '1' + 16 / 8 = '3'. Ten needs two cells, 73
    // and 74, and the remaining cells must be blank.
    for (std::int16_t col = 1; col <= 80; ++col) {
        std::uint8_t b = ' ';
        if (col == 73) b = '1';
        else if (col == 74) b = '0';
        else if ((col - 1) % 8 == 0 && col < 73) b = std::uint8_t('1' + (col - 1) / 8);
        EXPECT_TRUE(cell_shows(screen, {25, col}, b, c));
    }
}

TEST(ClearScreen, RewritesTheFunctionKeyLineWhenItIsOn) {
    Harness h;
    h.in_graphics_mode();
    fill_striped(h.s.screen);
    h.s.function_key_line = true;
    set_color(h.s, 12);
    locate(h.s, 9, 9);
    clear_screen(h.s);
    EXPECT_EQ(h.s.cursor, (TextCursor{1, 1}));
    // Rows 1 to 24 occupy the first 336 pixel rows; the key line starts below them, in the current
    // colour.
    EXPECT_EQ(h.count(0, 0, 0, 639, 335), 640 * 336);
    expect_function_key_line(h.s.screen, 12);
}

TEST(FunctionKeyLine, PaintsAll80CellsOfRow25AndPutsTheCursorBack) {
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        Harness h;
        h.in_graphics_mode();
        fill_striped(h.s.screen);
        const Screen before = h.s.screen;
        // The flag chooses between labels and a blank row; either way row 25 is fully overwritten.
        h.s.function_key_line = on;
        h.s.cursor = {24, 81};  // a full bottom row must not scroll
        paint_function_key_line(h.s);
        EXPECT_EQ(h.s.cursor, (TextCursor{24, 81}));
        for (int y = 0; y < 336; ++y) ASSERT_EQ(h.s.screen.pixel(100, y), before.pixel(100, y));
        if (on) {
            expect_function_key_line(h.s.screen, 15);
        } else {
            EXPECT_EQ(h.count(0, 0, 336, 639, 349), 640 * 14);
        }
    }
}

}  // namespace
}  // namespace souradnice
