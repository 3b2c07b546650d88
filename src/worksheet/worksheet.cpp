#include "worksheet/worksheet.h"

#include <cmath>

#include "platform/messages.h"

namespace souradnice::worksheet {
namespace {

// Paper, and a dark ink of its own hue for each colour; the colours with a
// role on the plane get inks spaced about 11 grey levels apart, darkest for
// the points and their letters, mid for the axes, lightest of the used ones
// for the guide lines so that they stay behind the points.
constexpr std::array<Rgb, 16> inks = [] {
    std::array<Rgb, 16> by_hue = {{
        {0xFF, 0xFF, 0xFF},  // 0 black: paper
        {0x4F, 0x4F, 0xC4},  // 1 blue
        {0x00, 0x3F, 0x00},  // 2 green
        {0x20, 0xB5, 0xB5},  // 3 cyan
        {0xB2, 0x18, 0x18},  // 4 red
        {0x8F, 0x00, 0x8F},  // 5 magenta
        {0xAB, 0x58, 0x04},  // 6 brown
        {},                  // 7 light grey: the guide lines' role, below
        {0xA9, 0xA9, 0xA9},  // 8 dark grey
        {0x6C, 0x6C, 0xFF},  // 9 light blue
        {0x34, 0x9D, 0x34},  // 10 light green
        {0x42, 0xC5, 0xC5},  // 11 light cyan
        {},                  // 12 light red: the axes'
        {},                  // 13 light magenta: the points'
        {},                  // 14 yellow: the title's
        {0x1A, 0x1A, 0x1A},  // 15 white
    }};
    by_hue[colour_role::guide_lines] = {0x93, 0x93, 0x93};
    by_hue[colour_role::axes] = {0x98, 0x33, 0x33};
    by_hue[colour_role::points] = {0x19, 0x08, 0x19};
    by_hue[colour_role::title] = {0x34, 0x34, 0x11};
    return by_hue;
}();

}  // namespace

Rgb ink(Color c) { return inks[c & 15]; }

std::string sheet_text(SheetText text, std::initializer_list<std::string_view> values) {
    for (const SheetTextRow& row : sheet_texts)
        if (row.text == text) return fill(row.utf8, values);
    return {};
}

double luma(const Rgb& rgb) { return 0.299 * rgb.r + 0.587 * rgb.g + 0.114 * rgb.b; }

Box PassPage::pixel(int px, int py) const {
    const double w = plane.width / plane_width;
    const double h = plane.height / plane_height;
    return {plane.x + px * w, plane.y + py * h, w, h};
}

PassPage pass_page(int points) {
    PassPage page;
    const double inner = PassPage::page_width - 2 * PassPage::margin;
    page.header = {PassPage::margin, PassPage::margin, inner, 56};
    // A screen pixel is a whole number of quarter points across (0.75 pt,
    // a pixel of a 96 dpi screen), so its columns stay even on paper; the
    // height follows the screen's aspect.
    const double across = std::floor(inner / plane_width * 4) / 4;
    const double width = across * plane_width;
    const double height = across * PassPage::pixel_aspect * plane_height;
    page.plane = {(PassPage::page_width - width) / 2, page.header.y + page.header.height + 8,
                  width, height};
    page.rows = points;
    const double table_top = page.plane.y + page.plane.height + 24;
    const double room = PassPage::page_height - PassPage::margin - table_top;
    page.row_height = std::min(26.0, room / (points + 1));
    const double table_width = 300;
    page.table = {(PassPage::page_width - table_width) / 2, table_top, table_width,
                  page.row_height * (points + 1)};
    return page;
}

AnswerPages answer_pages() {
    AnswerPages pages;
    pages.top = PassPage::margin + 56;
    pages.block_height = 62;
    const double room = PassPage::page_height - PassPage::margin - pages.top;
    pages.blocks_per_page = static_cast<int>(room / pages.block_height);
    return pages;
}

}  // namespace souradnice::worksheet
