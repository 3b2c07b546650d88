// The parts of a worksheet that need no drawing library: the inks that stand
// for the screen's colours on paper, what a sheet says, and where things go
// on an A4 page. Shared by the PDF tool and the browser's printable view.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/palette.h"
#include "drill/drill.h"

namespace souradnice::worksheet {

// Paper for colour 0, and for each other colour a dark ink of its own hue.
// No two inks come out as the same grey, so a black-and-white printer keeps
// the points, the axes, the guide lines and the title apart (the drill's
// colour roles).
Rgb ink(Color c);

// The grey a black-and-white printer makes of an ink (ITU-R BT.601 luma).
double luma(const Rgb& rgb);

// The part of the reading screen a worksheet shows: the title and the plane,
// the text rows above the prompts, which only ask for a key.
inline constexpr int plane_width = Screen::width;
inline constexpr int plane_height = screen_layout::plane_rows * Screen::cell_height;

// What a sheet says, the same in the PDF and on the browser's print page
// (which reads the table from the module); "%s" stands for what is filled in.
enum class SheetText {
    title,       // of a pass's page
    pass_of,     // "Sada bodů 2 z 3"
    class_code,  // "Kód třídy: 08:15:30.25"
    name,        // the line for the pupil's name
    task,
    point,       // the table's headings: the point, its x and y
    x,
    y,
    answer_key,  // the title of the answer key's pages
    pass,        // "Sada bodů 2", a pass's answers
};
struct SheetTextRow {
    SheetText text;
    std::string_view name;  // the print page's name for it
    std::string_view utf8;
};
inline constexpr std::array<SheetTextRow, 10> sheet_texts = {{
    {SheetText::title, "title", "Pracovní list: souřadnice bodů"},
    {SheetText::pass_of, "pass_of", "Sada bodů %s z %s"},
    {SheetText::class_code, "class_code", "Kód třídy: %s"},
    {SheetText::name, "name", "Jméno: ................................"},
    {SheetText::task, "task", "Zapiš si souřadnice vyznačených bodů do tabulky."},
    {SheetText::point, "point", "Bod"},
    {SheetText::x, "x", "x"},
    {SheetText::y, "y", "y"},
    {SheetText::answer_key, "answer_key", "Klíč ke kontrole"},
    {SheetText::pass, "pass", "Sada bodů %s"},
}};

// The text, each "%s" filled in with the next value.
std::string sheet_text(SheetText text, std::initializer_list<std::string_view> values = {});

struct Box {
    double x, y, width, height;  // points (1/72 inch) from the page's top left
};

// One pass's page: the header, the plane and the table of ten points.
struct PassPage {
    static constexpr double page_width = 595.276;   // A4, 210 mm
    static constexpr double page_height = 841.890;  // 297 mm
    static constexpr double margin = 42.52;         // 15 mm
    // The screen is shown at 4:3, so its pixels are taller than wide.
    static constexpr double pixel_aspect = (3.0 / 350.0) / (4.0 / 640.0);

    Box header{};
    Box plane{};  // the image of plane_width × plane_height screen pixels
    Box table{};  // "Bod · x · y" and a row per point
    double row_height = 0;
    int rows = 0;  // points, one table row each, after the heading row

    // The screen pixel (px, py) of the plane image covers this box.
    Box pixel(int px, int py) const;
};

PassPage pass_page(int points);

// The answer key: a block per pass, as many blocks a page as fit.
struct AnswerPages {
    double top = 0;           // of the first block, under the page's heading
    double block_height = 0;  // the pass's name and two lines of five answers
    int blocks_per_page = 0;

    int pages(int passes) const { return (passes + blocks_per_page - 1) / blocks_per_page; }
};

AnswerPages answer_pages();

}  // namespace souradnice::worksheet
