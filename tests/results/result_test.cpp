/*
 * Checks the results layer on values in memory, with no store or server: marking written
 * coordinates, naming the likely mistake, phrasing the class summary in Czech, vetting names and
 * reports, and writing the CSV. Tests of whole reports start from sample::pass, whose points run
 * from A (-5, 4) to J (4, -5), and change only what the case needs. The expected texts are
 * compared literally, so a change of Czech wording or CSV layout has to be made here too. The
 * tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "results/csv.h"
#include "results/result.h"
#include "sample.h"

namespace souradnice::results {
namespace {

// Coordinates are kept as the text the pupil typed and compared as numbers, so -03 counts as -3
// and -0 as 0. The point's y is 0 on purpose: an empty y read as 0 would wrongly count as right.
TEST(Result, WrittenCoordinatesCountOnlyAsTheWholeNumberTheyShow) {
    struct Case { const char* x; const char* y; bool right; };
    // The point is (-3, 0).
    const Case cases[] = {
        {"-3", "0", true}, {"-03", "00", true}, {"-3", "-0", true},
        {"3", "0", false}, {"-3", "", false}, {"", "", false}, {"-3", "1", false},
    };
    for (const Case& c : cases) {
        const Answer a{'A', c.x, c.y, -3, 0};
        EXPECT_EQ(a.correct(), c.right) << c.x << ";" << c.y;
    }
}

TEST(Result, ScoreCountsTheRightRowsAndTheTextNamesTheWrongOnes) {
    // "BE" makes x one too big in rows B and E: B (-4, 3) is written -3;3. E is then blanked,
    // which leaves 8 of 10 right and two different mistakes to name.
    PassResult r = sample::pass("report-0001", "Eva", "BE");
    r.answers[4].x.clear();
    r.answers[4].y.clear();
    EXPECT_EQ(r.score(), 8);
    EXPECT_EQ(wrong_answers_text(r), "B -3;3 (správně -4;3, o dílek vedle), E ?;? (správně -1;0, nevyplněno)");
    // Wrong or blank answers are no fault of the report; it is still fit to keep.
    EXPECT_EQ(fault_of(r), "");
    // Another point's coordinates name that point; each mistake by its name.
    r.answers[0].x = "-2";
    r.answers[0].y = "1";
    // B is (-4, 3), so 3;-4 is its own pair the wrong way round.
    r.answers[1].x = "3";
    r.answers[1].y = "-4";
    EXPECT_EQ(wrong_answers_text(r), "A -2;1 (správně -5;4, souřadnice bodu D), "
                                     "B 3;-4 (správně -4;3, prohozené x a y), E ?;? (správně -1;0, nevyplněno)");
    EXPECT_EQ(diagnoses(r)[1].mistake, Mistake::swapped);
    // Index 2 is C, which was left right: right rows have their entry too, so the index follows
    // the letter.
    EXPECT_EQ(diagnoses(r)[2].mistake, Mistake::none);
}

// The class's summary in Czech: the noun's and the verb's forms follow the
// number (1; 2 to 4; 0 and 5 on).
TEST(Result, TheClassSummarySaysHowManyPupilsMakeEachMistake) {
    const struct {
        Mistake mistake;
        int pupils;
        const char* line;
    } cases[] = {
        {Mistake::swapped, 9, "9 žáků prohazuje x a y"},
        {Mistake::swapped, 1, "1 žák prohazuje x a y"},
        {Mistake::swapped, 2, "2 žáci prohazují x a y"},
        {Mistake::swapped, 4, "4 žáci prohazují x a y"},
        {Mistake::swapped, 5, "5 žáků prohazuje x a y"},
        {Mistake::sign_x, 3, "3 žáci si pletou znaménko x"},
        {Mistake::sign_y, 12, "12 žáků si plete znaménko y"},
        {Mistake::signs, 1, "1 žák si plete obě znaménka"},
        {Mistake::other_point, 2, "2 žáci zapisují souřadnice jiného bodu"},
        {Mistake::one_step, 6, "6 žáků bývá o dílek vedle"},
        {Mistake::blank, 3, "3 žáci nechávají body nevyplněné"},
        {Mistake::other, 1, "1 žák má jiné chyby"},
    };
    // The counts sit on both sides of each change of form: 1, 2, 4 and 5. 12 takes the form of 5
    // and on, though it ends in 2.
    for (const auto& c : cases) EXPECT_EQ(pupils_making(c.mistake, c.pupils), c.line);
}

TEST(Result, NamesArePlainTextOfAtMostFortyCharacters) {
    // Spaces around the name are trimmed and the one inside stays.
    EXPECT_EQ(checked_name("  Jiří Nováček "), "Jiří Nováček");
    EXPECT_EQ(checked_name(std::string(40, 'a')), std::string(40, 'a'));
    EXPECT_EQ(checked_name("<b>Ž</b>&amp;"), "<b>Ž</b>&amp;");  // text, shown as text
    // The explicit length 4 keeps the NUL in the string; built from the literal alone it would be
    // just "Eva", a good name.
    const std::string refused[] = {
        "", "   ", std::string(41, 'a'),
        "Eva\nNovák", "Eva\tNovák", std::string("Eva\0", 4), "Eva\x7f",
        "Eva\xc2\x85",            // C1 next line
        "Eva\xe2\x80\xae" "kavon",  // right-to-left override
        "\xc3", "\xc0\xaf", "\xed\xa0\x80",  // cut, overlong and surrogate UTF-8
    };
    for (const std::string& name : refused) EXPECT_FALSE(checked_name(name)) << name;
    // Forty Czech letters are eighty bytes and still a name.
    std::string long_czech;
    // ř takes two bytes in UTF-8, so a limit counted in bytes would refuse this name.
    for (int i = 0; i < 40; ++i) long_czech += "ř";
    EXPECT_TRUE(checked_name(long_czech));
}

TEST(Result, FaultsNameWhatIsWrongWithAReport) {
    using Change = void (*)(PassResult&);
    // Each change breaks one thing in a good report. The name " Eva" is a fault here although
    // checked_name would trim it: a report must already hold the trimmed name. "123" is refused
    // for its length, as it is a whole number.
    const std::pair<Change, const char*> cases[] = {
        {[](PassResult& r) { r.id = "short"; }, "report's id"},
        {[](PassResult& r) { r.id = "report-0001'; DROP TABLE passes; --"; }, "report's id"},
        {[](PassResult& r) { r.device.clear(); }, "device's id"},
        {[](PassResult& r) { r.name = " Eva"; }, "name"},
        {[](PassResult& r) { r.class_code = "25:00:00.00"; }, "class code"},
        {[](PassResult& r) { r.pass = 0; }, "pass"},
        {[](PassResult& r) { r.seconds = -1; }, "time"},
        {[](PassResult& r) { r.answers.pop_back(); }, "ten answers"},
        {[](PassResult& r) { std::swap(r.answers[0], r.answers[1]); }, "A to J"},
        {[](PassResult& r) { r.answers[3].x = "1.5"; }, "whole number"},
        {[](PassResult& r) { r.answers[3].y = "123"; }, "whole number"},
        {[](PassResult& r) { r.answers[3].y = "-"; }, "whole number"},
        {[](PassResult& r) { r.answers[9].right_x = 12; }, "outside"},
        {[](PassResult& r) { r.answers[9].right_y = -9; }, "outside"},
    };
    for (const auto& [change, fault] : cases) {
        // A fresh report for each case keeps one change from hiding behind the fault of another.
        PassResult r = sample::pass("report-0001", "Eva");
        change(r);
        // A report wrongly found good gives an empty text, in which no fragment is found, so that
        // fails as well.
        EXPECT_NE(fault_of(r).find(fault), std::string::npos) << fault << ": " << fault_of(r);
    }
}

// The apostrophe goes in front of a formula's first character before the field is quoted, so it
// ends up inside the quotes. +420 gets the apostrophe but needs no quotes; inner quotes are
// doubled.
TEST(Csv, FieldsAreQuotedAndFormulasKeptAsText) {
    const std::pair<const char*, const char*> cases[] = {
        {"Eva Nová", "Eva Nová"},
        {"Nová; Eva", "\"Nová; Eva\""},
        {"Eva \"Evička\"", "\"Eva \"\"Evička\"\"\""},
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"+420", "'+420"}, {"-1+1", "'-1+1"}, {"@SUM(A1)", "'@SUM(A1)"},
        {"\tEva", "'\tEva"}, {"a\r\nb", "\"a\r\nb\""}, {"", ""},
    };
    for (const auto& [text, field] : cases) EXPECT_EQ(csv_field(text), field) << text;
}

TEST(Csv, OneRowPerResultAfterTheHeaderWithTheMarkExcelNeeds) {
    PassResult eva = sample::pass("report-0001", "Eva; Nová", "C");
    eva.received = "2026-12-25 10:31:02";
    PassResult adam = sample::pass("report-0002", "=Adam");
    adam.pass = 2;
    adam.received = "2026-12-25 10:32:00";
    // Eva's mistakes text holds semicolons, the separator, so it is quoted like her name. Adam
    // made no mistake, and his empty field still keeps its place between two semicolons.
    EXPECT_EQ(results_csv({eva, adam}),
              "\xEF\xBB\xBF"
              "Jméno;Kód třídy;Sada bodů (pořadí);Správných odpovědí;Odpovědí celkem;Čas řešení (s);"
              "Chyby (odpověď žáka, správně, pravděpodobná chyba);Přijato (datum a čas)\r\n"
              "\"Eva; Nová\";08:15:30.25;1;9;10;95;\"C -2;2 (správně -3;2, o dílek vedle)\";2026-12-25 10:31:02\r\n"
              "'=Adam;08:15:30.25;2;10;10;95;;2026-12-25 10:32:00\r\n");
}

}  // namespace
}  // namespace souradnice::results
