// Pupils' names: what the table shows is what was kept, one script a name.
#include <gtest/gtest.h>

#include "teacher/pupil_name.h"

namespace souradnice::teacher {
namespace {

// An accepted name comes back normalised in `name` with `refusal` empty, so both fields are
// checked for each row.
TEST(PupilName, NormalisedNamesAreKept) {
    // Outer spaces go and inner runs shrink to one: the three spaces between «Jiří» and «Dvořák»
    // become one. A letter followed by U+0301 must come back as the single accented letter, since
    // the comparison is exact.
    const std::pair<const char*, const char*> cases[] = {
        {"Jana Nováková", "Jana Nováková"},
        {"Nova\u0301kova\u0301", "Nováková"},  // decomposed, as some keyboards send it
        {"  Jiří   Dvořák ", "Jiří Dvořák"},
        {"Jana\u00A0Nováková", "Jana Nováková"},  // a no-break space is a space
        {"Иван Петров", "Иван Петров"},         // one script, if not Latin
        {"O'Brien-Smith 2", "O'Brien-Smith 2"},
    };
    for (const auto& [typed, kept] : cases) {
        const CheckedName checked = check_pupil_name(typed);
        EXPECT_EQ(checked.name, kept) << typed;
        EXPECT_EQ(checked.refusal, "") << typed;
    }
}

TEST(PupilName, InvisibleCharactersAndMixedScriptsAreRefusedInCzech) {
    // The second column is only a fragment of the expected refusal. «\xC3» opens a two-byte UTF-8
    // sequence that never ends. Spaces alone, no-break ones included, count as an empty name. The
    // last name has four words of 10 letters and three spaces, 43 characters against the limit of
    // 40.
    const std::pair<const char*, const char*> cases[] = {
        {"Jana\u200BNováková", "neviditelný znak (U+200B)"},
        {"\uFEFFJana Nováková", "neviditelný znak (U+FEFF)"},
        {"Jana No\u00ADváková", "neviditelný znak (U+00AD)"},
        {"Jana\u2060 Nováková", "neviditelný znak (U+2060)"},
        {"Jana \u202Eávokávon", "neviditelný znak (U+202E)"},
        {"Jana\u200E Nováková", "neviditelný znak (U+200E)"},
        {"Jana\u2067 Nováková", "neviditelný znak (U+2067)"},
        {"Ja\u034Fna Nováková", "neviditelný znak (U+034F)"},
        {"Jana\u3164Nováková", "neviditelný znak (U+3164)"},
        {"Jana \U000E0041Nováková", "neviditelný znak (U+E0041)"},
        {"Jana\u2028Nováková", "neviditelný znak (U+2028)"},
        {"J\u0430na Nováková", "různých abeced"},  // a Cyrillic «а»
        {"Jana N\u03BFváková", "různých abeced"},  // a Greek «ο»
        {"Jana \xC3", "nejde přečíst"},
        {"", "Napiš své jméno"},
        {" \u00A0 ", "Napiš své jméno"},
        {"Aaaaaaaaaa Bbbbbbbbbb Cccccccccc Dddddddddd", "delší než 40"},
    };
    for (const auto& [typed, why] : cases) {
        const CheckedName checked = check_pupil_name(typed);
        // A refused name must leave `name` empty, with no partly cleaned text in it.
        EXPECT_EQ(checked.name, "") << typed;
        EXPECT_NE(checked.refusal.find(why), std::string::npos) << typed << ": " << checked.refusal;
    }
}

// Keys ignore case, for accented letters too, but keep accents: a final «á» and a final «a» make
// two different names.
TEST(PupilName, TheSameNameWhateverItsCase) {
    EXPECT_EQ(name_key("JANA NOVÁKOVÁ"), name_key("Jana Nováková"));
    EXPECT_NE(name_key("Jana Nováková"), name_key("Jana Novákova"));
}

}  // namespace
}  // namespace souradnice::teacher
