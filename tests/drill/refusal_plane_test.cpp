#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drill_run.h"
#include "core/cp852.h"

namespace souradnice {
namespace {

using testing::DrillRun;
using testing::glyph_colours;

using testing::mark;
using testing::next_question;
using testing::x_prompt;
using testing::y_prompt;
const std::string q100(100, 'q');  // from column 27 it fills row 22 and runs on into row 23

constexpr int plane_bottom = 293;  // the plane's lowest pixel row once row 22 is blanked

// Row 22 with the x part in columns 1..39 and the y part from column 40.
std::string row22(const std::string& x_part, const std::string& y_part = "") {
    std::string row = x_part;
    if (!y_part.empty()) row += std::string(39 - x_part.size(), ' ') + y_part;
    return row;
}

::testing::AssertionResult same_plane(const Screen& got, const Screen& want) {
    for (int y = 0; y <= plane_bottom; ++y)
        for (int x = 0; x < Screen::width; ++x)
            if (got.pixel(x, y) != want.pixel(x, y))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                                     << int(got.pixel(x, y)) << ", not " << int(want.pixel(x, y));
    return ::testing::AssertionSuccess();
}

std::vector<std::string> prompt_rows(const DrillRun& run) {
    return {run.trimmed(22), run.trimmed(23), run.trimmed(24)};
}

// Refused entries of every kind, anywhere in a session, then the same
// session with them left out: the plane, every point and label on it,
// stays pixel for pixel; once an entry is taken the prompt rows read as if
// it had been typed first time.
TEST(RefusalPlane, RefusalsLeaveThePlaneAndThePointsAsWithoutThem) {
    const struct {
        const char* name;
        std::string with;
        std::string without;
    } cases[] = {
        {"not a number, x", "12,5{Enter}3{Enter}-5{Enter}", "13{Enter}-5{Enter}"},
        {"overflow, x", "11E39{Enter}3{Enter}-5{Enter}", "13{Enter}-5{Enter}"},
        {"type mismatch, x", "15.5%{Enter}3{Enter}-5{Enter}", "13{Enter}-5{Enter}"},
        {"several in a row, x", "12,5{Enter}1E39{Enter}5.5%{Enter}abc{Enter}3{Enter}-5{Enter}",
         "13{Enter}-5{Enter}"},
        {"refused y", "13{Enter}abc{Enter}-5{Enter}", "13{Enter}-5{Enter}"},
        {"several y", "13{Enter}1E39{Enter}2,5{Enter}5.5%{Enter}-5{Enter}", "13{Enter}-5{Enter}"},
        {"wrapped entry", "1" + q100 + "{Enter}3{Enter}" + q100 + "{Enter}-5{Enter}",
         "13{Enter}-5{Enter}"},
        {"x and y over three points",
         "1abc{Enter}3{Enter}2,5{Enter}-5{Enter}a"
         "-11{Enter}1E39{Enter}1E39{Enter}8{Enter}a"
         "2.5{Enter}5.5%{Enter}-1.5{Enter}",
         "13{Enter}-5{Enter}a-11{Enter}8{Enter}a2.5{Enter}-1.5{Enter}"},
        {"then out of range", "1abc{Enter}12{Enter}3{Enter}2,5{Enter}9{Enter}-5{Enter}",
         "112{Enter}3{Enter}9{Enter}-5{Enter}"},
        {"then another point", "1abc{Enter}3{Enter}-5{Enter}a", "13{Enter}-5{Enter}a"},
        {"waiting for y", "1abc{Enter}1E39{Enter}3{Enter}", "13{Enter}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DrillRun with(c.with);
        const DrillRun without(c.without);
        ASSERT_FALSE(with.ended);
        EXPECT_TRUE(same_plane(with.screen(), without.screen()));
        EXPECT_EQ(prompt_rows(with), prompt_rows(without));
        EXPECT_TRUE(with.screen() == without.screen());
        EXPECT_EQ(with.h.s.cursor, without.h.s.cursor);
        EXPECT_EQ(with.h.s.window, (TextWindow{1, 24}));
    }
}

// A number taken at once but typed long enough to reach row 24 ends its
// line there: that scrolls the prompt rows too, and the plane stays.
TEST(RefusalPlane, AnEntryRunningIntoRow24ScrollsOnlyThePromptRows) {
    const std::string zeros(140, '0');  // x from column 27: rows 22, 23 and 24
    const DrillRun run("1" + zeros + "3{Enter}" + zeros + "5{Enter}");
    EXPECT_TRUE(same_plane(run.screen(), DrillRun("13{Enter}5{Enter}").screen()));
}

// What the pupil sees in rows 22..24, step by step: while a refused entry
// waits to be typed again, row 22 keeps the prompt with the refused entry
// (the first of several), "Redo from start" below it and the new "? " under
// that, all in grey; then the prompts with the entries taken.
TEST(RefusalPlane, PromptRowsReadAsTheDialogueGoesOn) {
    const std::string redo = "Redo from start";
    const struct {
        std::string keys;
        std::vector<std::string> rows;  // 22, 23, 24
    } steps[] = {
        {"12,5{Enter}", {x_prompt + " 2,5", redo, "? " + mark}},
        {"11E39{Enter}", {x_prompt + " 1E39", redo, "? " + mark}},  // "Overflow" scrolled past
        {"15.5%{Enter}", {x_prompt + " 5.5%", redo, "? " + mark}},
        {"12,5{Enter}5.5%{Enter}", {x_prompt + " 2,5", redo, "? " + mark}},
        {"12,5{Enter}5.5%{Enter}abc{Enter}", {x_prompt + " 2,5", redo, "? " + mark}},
        {"12,5{Enter}4", {x_prompt + " 2,5", redo, "? 4" + mark}},
        {"1" + q100 + "{Enter}", {x_prompt + " " + q100.substr(0, 54), redo, "? " + mark}},
        {"12,5{Enter}abc{Enter}4{Enter}",
         {row22(x_prompt + " 4", y_prompt + " " + mark), "", ""}},
        {"14{Enter}abc{Enter}", {row22(x_prompt + " 4", y_prompt + " abc"), redo, "? " + mark}},
        {"14{Enter}abc{Enter}2,5{Enter}-3", {row22(x_prompt + " 4", y_prompt + " abc"), redo, "? -3" + mark}},
        {"14{Enter}abc{Enter}2,5{Enter}-3{Enter}",
         {row22(x_prompt + " 4", y_prompt + " -3"), next_question, ""}},
        {"1abc{Enter}4{Enter}abc{Enter}-3{Enter}a", {x_prompt + " " + mark, "", ""}},
        // An entry is shown as the number it was read as.
        {"1abc{Enter}+04.50{Enter}", {row22(x_prompt + " 4.5", y_prompt + " " + mark), "", ""}},
        {"1abc{Enter}{Enter}", {row22(x_prompt + " 0", y_prompt + " " + mark), "", ""}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.keys);
        const DrillRun run(step.keys);
        EXPECT_EQ(prompt_rows(run), step.rows);
        for (int row = 22; row <= 24; ++row) {
            const std::string& shown = step.rows[static_cast<std::size_t>(row - 22)];
            // Columns 79 and 80 as well: nothing left over from the refused lines.
            if (shown.empty()) {
                EXPECT_EQ(run.text(row, 1, 80), std::string(80, ' ')) << row;
            }
            const std::set<Color> colours = shown.empty()            ? std::set<Color>{}
                                            : shown == next_question ? std::set<Color>{2}
                                                                     : std::set<Color>{7};
            EXPECT_EQ(glyph_colours(run.screen(), row, 1, 80), colours) << row;
        }
        EXPECT_EQ(run.screen().pixel(100, 175), 12);  // the x axis where it was drawn
    }
}

// After a refusal the new "? " stands in column 1 of row 24, so an entry
// taken there can reach columns 79 and 80, which the next x prompt does not
// blank (it blanks 78 cells): nothing of it may be left for the next point.
TEST(RefusalPlane, TheNextPointStartsFromBlankPromptRows) {
    const std::string zeros_then_3 = std::string(77, '0') + "3";  // with "? ", all of row 24
    const DrillRun run("1abc{Enter}" + zeros_then_3 + "{Enter}-5{Enter}a");
    EXPECT_EQ(run.text(22, 1, 80), x_prompt + " " + mark + std::string(80 - 27, ' '));
    EXPECT_EQ(run.text(23, 1, 80), std::string(80, ' '));
    EXPECT_EQ(run.text(24, 1, 80), std::string(80, ' '));
    EXPECT_TRUE(run.screen() == DrillRun("13{Enter}-5{Enter}a").screen());
}

}  // namespace
}  // namespace souradnice
