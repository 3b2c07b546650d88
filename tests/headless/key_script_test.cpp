/*
 * Checks parse_key_script, which turns a script of plain characters and key names in braces into
 * the KeyEvents a PC keyboard would give. A good script shows in ok() and keys, a refused one in
 * ok() and a message in error. The tests go from single names kept in tables, through a script of
 * mixed text, to scripts that must be refused.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "headless/key_script.h"

namespace souradnice {
namespace {

using K = KeyEvent;

// An event is a kind and a number, and both must match: Ctrl+C is character 3, while Ctrl+2 is
// extended 3. The numbers do not run on where the names do: F10 is 68 but F11 is 133, so the table
// holds both sides of such a jump.
TEST(KeyScript, NamesBecomeTheirPcKeys) {
    const struct {
        const char* name;
        KeyEvent key;
    } cases[] = {
        {"Enter", K::character(13)},      {"Esc", K::character(27)},
        {"Backspace", K::character(8)},   {"Tab", K::character(9)},
        {"Shift+Tab", K::extended(15)},   {"Up", K::extended(72)},
        {"Down", K::extended(80)},        {"Left", K::extended(75)},
        {"Right", K::extended(77)},       {"Home", K::extended(71)},
        {"End", K::extended(79)},         {"PgUp", K::extended(73)},
        {"PgDn", K::extended(81)},        {"Ins", K::extended(82)},
        {"Del", K::extended(83)},         {"F1", K::extended(59)},
        {"F10", K::extended(68)},         {"F11", K::extended(133)},
        {"F12", K::extended(134)},        {"Shift+F1", K::extended(84)},
        {"Shift+F10", K::extended(93)},   {"Shift+F11", K::extended(135)},
        {"Shift+F12", K::extended(136)},  {"Ctrl+F1", K::extended(94)},
        {"Ctrl+F10", K::extended(103)},   {"Ctrl+F11", K::extended(137)},
        {"Ctrl+F12", K::extended(138)},   {"Alt+F1", K::extended(104)},
        {"Alt+F10", K::extended(113)},    {"Alt+F11", K::extended(139)},
        {"Alt+F12", K::extended(140)},    {"Ctrl+A", K::character(1)},
        {"Ctrl+C", K::character(3)},      {"Ctrl+Z", K::character(26)},
        {"Alt+Q", K::extended(16)},       {"Alt+P", K::extended(25)},
        {"Alt+A", K::extended(30)},       {"Alt+L", K::extended(38)},
        {"Alt+Z", K::extended(44)},       {"Alt+M", K::extended(50)},
        {"Alt+X", K::extended(45)},       {"Alt+1", K::extended(120)},
        {"Alt+9", K::extended(128)},      {"Alt+0", K::extended(129)},
        {"Alt+-", K::extended(130)},      {"Alt+=", K::extended(131)},
        {"Ctrl+Left", K::extended(115)},  {"Ctrl+Right", K::extended(116)},
        {"Ctrl+End", K::extended(117)},   {"Ctrl+PgDn", K::extended(118)},
        {"Ctrl+Home", K::extended(119)},  {"Ctrl+PgUp", K::extended(132)},
        {"Ctrl+Up", K::extended(141)},    {"Ctrl+Down", K::extended(145)},
        {"Ctrl+Break", K::ctrl_break()},  {"Ctrl+2", K::extended(3)},
        {"Ctrl+6", K::character(30)},     {"Ctrl+-", K::character(31)},
        {"Ctrl+]", K::character(29)},     {"Ctrl+\\", K::character(28)},
        {"Ctrl+PrtSc", K::extended(114)}, {"Alt+Enter", K::extended(28)},
        {"Alt+Backspace", K::extended(14)}, {"Alt+Esc", K::extended(1)},
        {"Keypad5", K::extended(76)},
    };
    for (const auto& c : cases) {
        const KeyScript script = parse_key_script(std::string("{") + c.name + "}");
        ASSERT_TRUE(script.ok()) << c.name << ": " << script.error;
        // The whole vector is compared, so a name that gives an extra event fails like one that
        // gives the wrong key.
        EXPECT_EQ(script.keys, std::vector<KeyEvent>{c.key}) << c.name;
    }
}

// Alt with a letter or digit is named by the key and gives the key's scan
// code on the PC: the letters' codes by their place on the keyboard (row Q..P
// from 16, A..L from 30, Z..M from 44), the digits' from 120 (Alt+1) to 129
// (Alt+0). Ctrl with a letter types the letter's place in the alphabet.
TEST(KeyScript, EveryAltAndCtrlNameOfALetterOrDigit) {
    const struct {
        char key;
        int alt_scan;
    } keys[] = {
        {'Q', 16}, {'W', 17}, {'E', 18}, {'R', 19}, {'T', 20}, {'Y', 21}, {'U', 22}, {'I', 23},
        {'O', 24}, {'P', 25}, {'A', 30}, {'S', 31}, {'D', 32}, {'F', 33}, {'G', 34}, {'H', 35},
        {'J', 36}, {'K', 37}, {'L', 38}, {'Z', 44}, {'X', 45}, {'C', 46}, {'V', 47}, {'B', 48},
        {'N', 49}, {'M', 50}, {'1', 120}, {'2', 121}, {'3', 122}, {'4', 123}, {'5', 124},
        {'6', 125}, {'7', 126}, {'8', 127}, {'9', 128}, {'0', 129},
    };
    for (const auto& k : keys) {
        const std::string alt = std::string("{Alt+") + k.key + "}";
        EXPECT_EQ(parse_key_script(alt).keys, (std::vector<KeyEvent>{KeyEvent::extended(static_cast<std::uint8_t>(k.alt_scan))}))
            << alt;
        // Digits stop here: Ctrl has a code for few of them, such as Ctrl+2 and Ctrl+6 in the
        // table above. For a letter the sum gives its place, for example 'C' - 'A' + 1 = 3.
        if (k.key >= 'A' && k.key <= 'Z') {
            const std::string ctrl = std::string("{Ctrl+") + k.key + "}";
            EXPECT_EQ(parse_key_script(ctrl).keys,
                      (std::vector<KeyEvent>{KeyEvent::character(static_cast<std::uint8_t>(k.key - 'A' + 1))}))
                << ctrl;
        }
    }
    // Names are upper case: a lower-case letter names no key.
    for (const char* name : {"{Alt+a}", "{Ctrl+z}", "{Alt+}", "{Alt+AB}"})
        EXPECT_FALSE(parse_key_script(name).ok()) << name;
}

TEST(KeyScript, CharactersTypeTheirCodePage852Codes) {
    // A doubled brace types one brace, since a single one opens or closes a name. Each accented
    // letter is one event with its code page number, ř being 253, however many bytes it takes in
    // the source; so eleven events come out.
    const KeyScript script = parse_key_script("a1 -{{}}áčř{Enter}Z");
    ASSERT_TRUE(script.ok()) << script.error;
    const std::vector<KeyEvent> expected = {
        K::character('a'), K::character('1'), K::character(' '), K::character('-'),
        K::character('{'), K::character('}'), K::character(160), K::character(159),
        K::character(253), K::character(13),  K::character('Z'),
    };
    EXPECT_EQ(script.keys, expected);
    // An empty script is a valid one that types nothing, not an error.
    EXPECT_TRUE(parse_key_script("").ok());
    EXPECT_TRUE(parse_key_script("").keys.empty());
}

TEST(KeyScript, RefusesWhatItCannotType) {
    // Among these are names just outside F1 to F12, a good name followed by a brace that is never
    // closed, a closing brace on its own, a character that code page 852 lacks, raw control
    // characters (Tab and Enter are typed by name) and the first byte of a UTF-8 pair without its
    // second.
    for (const char* text : {"{Foo}", "{enter}", "{F13}", "{F0}", "{Ctrl+a}", "{Alt+F}x{",
                             "{Enter", "ab}", "{}", "€", "\t", "\n", "\xC3"}) {
        const KeyScript script = parse_key_script(text);
        EXPECT_FALSE(script.ok()) << text;
        // The message has to stay on one line, whatever the script held: the "\n" case would break
        // it if the character were quoted as it is.
        EXPECT_EQ(script.error.find('\n'), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace souradnice
