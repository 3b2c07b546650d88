// What each key does to an entry: the edit it makes, where the cursor goes
// and which mode the editor is in afterwards. The mode shows in the cursor
// mark left on the screen when the keys run out: a full block in overwrite
// mode, a lower half block in insert mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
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

constexpr std::uint8_t full_block = 219;
constexpr std::uint8_t half_block = 220;

KeyEvent ch(int code) { return KeyEvent::character(static_cast<std::uint8_t>(code)); }
KeyEvent ext(int scan) { return KeyEvent::extended(static_cast<std::uint8_t>(scan)); }

std::vector<KeyEvent> operator+(std::vector<KeyEvent> a, const std::vector<KeyEvent>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Row 1 from column 3 (after "? "): the entry, blanks behind it up to column
// 14 (so cells an edit left must be blank), and the mark xor-ed (white on
// white gives black) into the cell at the edit position.
::testing::AssertionResult shows_entry(const Screen& screen, const std::string& entry,
                                       std::size_t pos, bool insert) {
    for (std::size_t k = 0; k < 12; ++k) {
        const auto b = k < entry.size() ? static_cast<std::uint8_t>(entry[k]) : std::uint8_t{' '};
        Glyph want = glyph_set[b];
        if (k == pos)
            for (std::size_t i = 0; i < want.size(); ++i)
                want[i] ^= glyph_set[insert ? half_block : full_block][i];
        if (cell_bits(screen, 1, static_cast<int>(3 + k)) != want)
            return ::testing::AssertionFailure()
                   << "entry cell " << k << " (column " << 3 + k << ") differs";
    }
    return ::testing::AssertionSuccess();
}

// Runs the keys in a fresh entry until they are used up.
void run_keys(Harness& h, const std::vector<KeyEvent>& keys) {
    h.in_graphics_mode();
    h.type(keys);
    float v = -1;
    EXPECT_THROW(input_number(h.s, v), KeysExhausted);
    EXPECT_EQ(v, -1);
}

enum class Mode { off, unchanged, toggled };

struct KeyCase {
    const char* name;
    std::vector<KeyEvent> twins;  // the key and its control code act alike
    std::string if_overwrite;     // the entry afterwards, from overwrite mode
    std::string if_insert;        // ... and from insert mode
    std::size_t pos;
    Mode mode;
    int beeps;
};

TEST(LineEditorKeys, ActionAndInsertModeAfterwardsForEveryEditingKey) {
    // Each key is pressed on the entry "1234" with the cursor before the "3".
    const std::vector<KeyCase> cases = {
        {"Backspace", {ch(8)}, "134", "134", 1, Mode::unchanged, 0},
        {"Del", {ext(83)}, "124", "124", 2, Mode::unchanged, 0},
        {"Left", {ext(75), ch(29)}, "1234", "1234", 1, Mode::off, 0},
        {"Right", {ext(77), ch(28)}, "1234", "1234", 3, Mode::off, 0},
        {"Ctrl+Left", {ext(115), ch(2)}, "1234", "1234", 0, Mode::off, 0},
        {"Ctrl+Right", {ext(116), ch(6)}, "1234", "1234", 4, Mode::off, 0},
        {"Home", {ext(71), ch(11)}, "1234", "1234", 0, Mode::off, 0},
        {"End", {ext(79), ch(14)}, "1234", "1234", 4, Mode::off, 0},
        {"Ctrl+End", {ext(117), ch(5)}, "12", "12", 2, Mode::off, 0},
        {"Esc", {ch(27), ch(21)}, "", "", 0, Mode::off, 0},
        {"Ins", {ext(82), ch(18)}, "1234", "1234", 2, Mode::toggled, 0},
        // Six blanks take the cursor from 2 to the tab stop at 8.
        {"Tab", {ch(9)}, "12      ", "12      34", 8, Mode::unchanged, 0},
        {"Ctrl+J", {ch(10)}, "1234", "1234", 2, Mode::off, 0},
        {"Ctrl+T", {ch(20)}, "1234", "1234", 2, Mode::unchanged, 0},
        {"a control code that counts as a character", {ch(1)}, "12\x01" "4", "12\x01" "34", 3,
         Mode::unchanged, 0},
        {"a function key", {ext(59), ext(68), ext(133), ext(134)}, "1234", "1234", 2,
         Mode::unchanged, 0},
        {"a key that beeps", {ext(72), ch(7)}, "1234", "1234", 2, Mode::unchanged, 1},
    };
    for (const KeyCase& c : cases) {
        for (const KeyEvent& key : c.twins) {
            for (bool insert_before : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << c.name << (key.kind == KeyEvent::Kind::extended ? " scan " : " code ")
                             << int(key.code) << (insert_before ? ", insert mode" : ", overwrite mode"));
                std::vector<KeyEvent> keys = chars("1234") + std::vector<KeyEvent>{home, right, right};
                if (insert_before) keys.push_back(ins);
                keys.push_back(key);
                Harness h;
                run_keys(h, keys);
                const bool insert_after = c.mode == Mode::off         ? false
                                          : c.mode == Mode::unchanged ? insert_before
                                                                      : !insert_before;
                EXPECT_TRUE(shows_entry(h.s.screen, insert_before ? c.if_insert : c.if_overwrite,
                                        c.pos, insert_after));
                EXPECT_EQ(h.host.beeps(), c.beeps);
            }
        }
    }
}

TEST(LineEditorKeys, EnterEndsTheEntryAndInsertModeDoesNotCarryOver) {
    // Enter in insert mode; the next entry starts in overwrite mode.
    Harness h;
    h.in_graphics_mode();
    h.type(chars("12") + std::vector<KeyEvent>{home, ins, ch(13)} + chars("34") +
           std::vector<KeyEvent>{home} + chars("5"));
    float v = -1;
    input_number(h.s, v);
    EXPECT_EQ(v, 12);
    locate(h.s, 1, 1);  // the second entry on row 1 again, where shows_entry looks
    EXPECT_THROW(input_number(h.s, v), KeysExhausted);
    EXPECT_TRUE(shows_entry(h.s.screen, "54", 1, false));
}

TEST(LineEditorKeys, EveryExtendedKeyEitherActsBeepsOrIsIgnored) {
    const std::set<int> editing = {71, 75, 77, 79, 82, 83, 115, 116, 117};
    std::set<int> beeping = {3, 15, 72, 73, 80, 81, 114, 118, 119, 132};
    for (int code = 16; code <= 25; ++code) beeping.insert(code);    // Alt+Q..P
    for (int code = 30; code <= 38; ++code) beeping.insert(code);    // Alt+A..L
    for (int code = 44; code <= 50; ++code) beeping.insert(code);    // Alt+Z..M
    for (int code = 84; code <= 113; ++code) beeping.insert(code);   // Shift/Ctrl/Alt+F1..F10
    for (int code = 120; code <= 131; ++code) beeping.insert(code);  // Alt+1..0, Alt+-, Alt+=
    for (int code = 135; code <= 140; ++code) beeping.insert(code);  // Shift/Ctrl/Alt+F11, F12
    // The rest: F1..F12 and the keys that have no key text at all.
    for (int code = 0; code < 256; ++code) {
        if (editing.count(code)) continue;
        SCOPED_TRACE(code);
        Harness h;
        run_keys(h, chars("12") + std::vector<KeyEvent>{ext(code)});
        EXPECT_EQ(h.host.beeps(), beeping.count(code) ? 1 : 0);
        EXPECT_TRUE(shows_entry(h.s.screen, "12", 2, false));
    }
}

TEST(LineEditorKeys, ControlCodesAreCharactersBeepsOrEditingKeys) {
    const std::set<int> characters = {1, 4, 15, 16, 17, 19, 22, 23, 24, 25, 26};
    const std::set<int> beeping = {7, 12, 30, 31};
    for (int code : characters) {
        SCOPED_TRACE(code);
        Harness h;
        run_keys(h, chars("12") + std::vector<KeyEvent>{ch(code)});
        EXPECT_EQ(h.host.beeps(), 0);
        EXPECT_TRUE(shows_entry(h.s.screen, "12" + std::string(1, char(code)), 3, false));
    }
    for (int code : beeping) {
        SCOPED_TRACE(code);
        Harness h;
        run_keys(h, chars("12") + std::vector<KeyEvent>{ch(code)});
        EXPECT_EQ(h.host.beeps(), 1);
        EXPECT_TRUE(shows_entry(h.s.screen, "12", 2, false));
    }
}

struct WordCase {
    std::string entry;
    std::vector<KeyEvent> keys;  // pressed after typing the entry
    std::size_t pos;
};

TEST(LineEditorKeys, WordsAreRunsOfAsciiLettersAndDigits) {
    const KeyEvent word_left = ext(115), word_right = ext(116);
    const std::vector<WordCase> cases = {
        {"1.5", {word_left}, 2},
        {"1.5", {word_left, word_left}, 0},
        {"ab-CD", {word_left}, 3},
        {"12&H1F", {word_left}, 3},
        {"x\xa0y", {word_left}, 2},    // a acute separates
        {"x\x9fy", {word_left, word_left}, 0},
        {"  12  ", {word_left}, 2},
        {"  ", {word_left}, 0},         // no word: the start of the entry
        {"123 45", {ext(75), word_left}, 4},  // from inside a word to its start
        {"1.5", {home, word_right}, 2},
        {"1.5", {home, word_right, word_right}, 3},  // no next word: the end
        {"-5", {home, word_right}, 1},
        {"Zz9_0", {home, word_right}, 4},
        {"a\x9f" "b", {home, word_right}, 2},  // c caron separates
        {"ab  ", {home, word_right}, 4},
        {"123 45", {home, right, word_right}, 4},  // from inside a word
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "\"" << c.entry << "\" position " << c.pos);
        Harness h;
        run_keys(h, chars(c.entry) + c.keys);
        EXPECT_TRUE(shows_entry(h.s.screen, c.entry, c.pos, false));
        EXPECT_EQ(h.host.beeps(), 0);
    }
}

TEST(LineEditorKeys, OverwritingInsideAFullEntryIsAllowed) {
    // 255 characters: a 256th beeps, but replacing one does not lengthen the
    // entry. Blanks inside a number are skipped, so "7", 253 blanks, "0" is 70.
    Harness h;
    h.in_graphics_mode();
    h.type(chars(std::string(254, ' ') + "0") + std::vector<KeyEvent>{ch('1'), home} + chars("7") +
           std::vector<KeyEvent>{end, ch(13)});
    float v = -1;
    input_number(h.s, v);
    EXPECT_EQ(h.host.beeps(), 1);
    EXPECT_EQ(v, 70);
}

}  // namespace
}  // namespace souradnice
