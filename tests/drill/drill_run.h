// The whole drill on the script host: keys typed ahead, then the screen it
// stopped on (the program's end, or a wait for a key that is not there).
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "headless/key_script.h"
#include "headless/run_to_end.h"
#include "testing/screen_text.h"
#include "core/cp852.h"
#include "drill/drill.h"
#include "support/harness.h"

namespace souradnice::testing {

struct DrillRun {
    Harness h;
    bool ended = false;  // true: the program ended; false: it waits for a key
    int status = -1;

    explicit DrillRun(std::string_view keys, TimeOfDay clock = {12, 0, 0, 0}) {
        const KeyScript script = parse_key_script(keys);
        EXPECT_TRUE(script.ok()) << script.error;
        h.type(script.keys);
        h.host.set_clock(clock);
        const RunEnd end = run_to_end_of_keys(h.s);
        ended = end.ended;
        if (ended) status = end.status;
    }

    const Screen& screen() const { return h.s.screen; }
    std::string trimmed(int row) const { return row_trimmed(screen(), row); }
    std::string text(int row, int column, std::size_t length) const {
        return row_text(screen(), row, column, column + static_cast<int>(length) - 1);
    }
};

// The plotting dialogue's fixed texts, as code page 852 bytes.
inline const std::string x_prompt = cp852("ZADEJ x-ovou souřadnici ?");
inline const std::string y_prompt = cp852("ZADEJ y-ovou souřadnici ?");
inline const std::string next_question = cp852("ZADÁVAT  SOUŘADNICE DALŠÍHO BODU? A/N");
inline const std::string menu_question = cp852("NÁVRAT DO MENU? A/N");
inline const std::string mark = "\xDB";  // the line editor's cursor mark

// The colours of the glyph pixels of cells column..column+length-1 of a row;
// a text in one colour gives a set of one.
inline std::set<Color> glyph_colours(const Screen& screen, int row, int column, int length) {
    std::set<Color> colours;
    for (int y = (row - 1) * 14; y < row * 14; ++y)
        for (int x = (column - 1) * 8; x < (column - 1 + length) * 8; ++x)
            if (screen.pixel(x, y) != 0) colours.insert(screen.pixel(x, y));
    return colours;
}

// Whether pixel (x, y) lies in the cells of an axis number as the plane
// writes them: on row 14 from column 9 (10 when reading) every 6 columns,
// «-10» and « 10» a cell wider than the others; on the even units' rows 5
// to 21 from column 38 (39); when plotting, each with the blank after it.
inline bool in_axis_number(bool reading, int x, int y) {
    const int row = y / 14 + 1;
    const int column = x / 8 + 1;
    const int blank = reading ? 0 : 1;
    for (int v = -10; v <= 10; v += 2) {
        if (v == 0) continue;
        const int first = (reading ? 10 : 9) + 3 * (v + 10);
        const int width = (v == 10 || v == -10 ? 3 : 2) + blank;
        if (row == 14 && column >= first && column < first + width) return true;
        const int first_y = reading ? 39 : 38;
        if (v >= -8 && v <= 8 && row == 13 - v && column >= first_y && column < first_y + 2 + blank) return true;
    }
    return false;
}

}  // namespace souradnice::testing
