/*
 * Pins down the numbers a printed worksheet is built from: the grey each of the 16 colours
 * becomes, where the boxes of a pass page lie, and how many pages the answer key fills. The layout
 * tests take a page for ten passes and compare its boxes with one another and with the PassPage
 * constants, so sizes may change as long as these relations hold. Nothing is drawn or written, and
 * the tests share no state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "worksheet/worksheet.h"

namespace souradnice::worksheet {
namespace {

TEST(WorksheetInks, PaperIsWhiteAndEveryOtherColourAGreyOfItsOwn) {
    EXPECT_EQ(ink(0), (Rgb{255, 255, 255}));
    for (int a = 1; a < 16; ++a) {
        // Dark enough to show on white paper from any printer.
        EXPECT_LT(luma(ink(static_cast<Color>(a))), 180) << a;
        // b starts above a, so each of the 105 pairs is compared once. Fifteen greys at least 10
        // apart span at least 140, which still fits below the limit of 180.
        for (int b = a + 1; b < 16; ++b)
            EXPECT_GE(std::abs(luma(ink(static_cast<Color>(a))) - luma(ink(static_cast<Color>(b)))),
                      10)
                << a << " and " << b << " print as nearly the same grey";
    }
    // The points and letters are the darkest of the reading screen's colours
    // (13 points, 12 axes, 14 title, 7 guide lines); the guide lines the lightest.
    for (const Color other : {7, 12, 14}) EXPECT_LT(luma(ink(13)), luma(ink(other))) << +other;
    for (const Color other : {12, 13, 14}) EXPECT_GT(luma(ink(7)), luma(ink(other))) << +other;
}

// Touching edges count as inside. Only the far edges get the 1e-9 of slack, because they are sums
// and may be off by a rounding error.
bool inside(const Box& inner, const Box& outer) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width + 1e-9 &&
           inner.y + inner.height <= outer.y + outer.height + 1e-9;
}

TEST(WorksheetLayout, HeaderPlaneAndTableFollowEachOtherWithinTheMargins) {
    const PassPage page = pass_page(10);
    const Box printable{PassPage::margin, PassPage::margin,
                        PassPage::page_width - 2 * PassPage::margin,
                        PassPage::page_height - 2 * PassPage::margin};
    for (const Box& box : {page.header, page.plane, page.table}) EXPECT_TRUE(inside(box, printable));
    EXPECT_LE(page.header.y + page.header.height, page.plane.y);
    EXPECT_LE(page.plane.y + page.plane.height, page.table.y);
    EXPECT_EQ(page.rows, 10);
    EXPECT_DOUBLE_EQ(page.table.height, 11 * page.row_height);
    // Rows a pupil can write in.
    EXPECT_GE(page.row_height, 20);
    // The screen at 4:3, as on the monitor.
    EXPECT_NEAR(page.plane.width / (page.plane.height * Screen::height / plane_height), 4.0 / 3.0,
                1e-9);
}

TEST(WorksheetLayout, ScreenPixelsTileThePlaneImage) {
    const PassPage page = pass_page(10);
    const Box first = page.pixel(0, 0);
    const Box last = page.pixel(plane_width - 1, plane_height - 1);
    EXPECT_DOUBLE_EQ(first.x, page.plane.x);
    EXPECT_DOUBLE_EQ(first.y, page.plane.y);
    EXPECT_NEAR(last.x + last.width, page.plane.x + page.plane.width, 1e-9);
    EXPECT_NEAR(last.y + last.height, page.plane.y + page.plane.height, 1e-9);
    // The neighbours must start where the first pixel ends: a gap or an overlap would show as
    // lines across the picture.
    EXPECT_NEAR(page.pixel(1, 0).x, first.x + first.width, 1e-9);
    EXPECT_NEAR(page.pixel(0, 1).y, first.y + first.height, 1e-9);
}

TEST(WorksheetLayout, AnswerKeyTakesAsManyPagesAsItsBlocksNeed) {
    const AnswerPages pages = answer_pages();
    ASSERT_GE(pages.blocks_per_page, 10);
    EXPECT_LE(pages.top + pages.blocks_per_page * pages.block_height,
              PassPage::page_height - PassPage::margin);
    const int per = pages.blocks_per_page;
    // The cases sit on both sides of a full page. With 10 blocks to a page, 10 passes need 1 page,
    // 11 need 2, 20 need 2 and 21 need 3, so both a lost remainder and an empty last page are
    // caught.
    const struct {
        int passes, pages;
    } cases[] = {{1, 1}, {per, 1}, {per + 1, 2}, {2 * per, 2}, {2 * per + 1, 3}};
    for (const auto& c : cases) EXPECT_EQ(pages.pages(c.passes), c.pages) << c.passes;
}

}  // namespace
}  // namespace souradnice::worksheet
