#include "pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <memory>

#include "worksheet/worksheet.h"
#include "tools/files/output_file.h"

namespace souradnice::worksheet {
namespace {

constexpr const char* sans = "DejaVu Sans";
constexpr const char* mono = "DejaVu Sans Mono";

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

void text(cairo_t* cr, double x, double baseline, const std::string& utf8, const char* face,
          double size, bool bold = false) {
    cairo_select_font_face(cr, face, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_move_to(cr, x, baseline);
    cairo_show_text(cr, utf8.c_str());
}

double text_width(cairo_t* cr, const std::string& utf8) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, utf8.c_str(), &extents);
    return extents.x_advance;
}

// The title and the plane of the screen, every pixel in its ink.
SurfacePtr plane_image(const Screen& screen) {
    SurfacePtr image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, plane_width, plane_height));
    cairo_surface_flush(image.get());
    unsigned char* data = cairo_image_surface_get_data(image.get());
    const int stride = cairo_image_surface_get_stride(image.get());
    for (int y = 0; y < plane_height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < plane_width; ++x) {
            const Rgb c = ink(screen.pixel(x, y));
            row[x] = (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
        }
    }
    cairo_surface_mark_dirty(image.get());
    return image;
}

void pass_page_content(cairo_t* cr, const std::string& code, int number, int total,
                       const ReadingPass& pass) {
    const PassPage page = pass_page(static_cast<int>(pass.answers.size()));
    const Box& h = page.header;
    cairo_set_source_rgb(cr, 0, 0, 0);
    text(cr, h.x, h.y + 16, sheet_text(SheetText::title), sans, 16, true);
    const std::string pass_text =
        sheet_text(SheetText::pass_of, {std::to_string(number), std::to_string(total)});
    cairo_select_font_face(cr, sans, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 12);
    text(cr, h.x + h.width - text_width(cr, pass_text), h.y + 16, pass_text, sans, 12, true);
    text(cr, h.x, h.y + 36, sheet_text(SheetText::class_code, {code}), sans, 11);
    text(cr, h.x + h.width / 2, h.y + 36, sheet_text(SheetText::name), sans, 11);
    text(cr, h.x, h.y + 52, sheet_text(SheetText::task), sans, 10);

    // The screen's pixels, each a sharp block: no smoothing between them.
    SurfacePtr image = plane_image(*pass.screen);
    cairo_save(cr);
    cairo_translate(cr, page.plane.x, page.plane.y);
    cairo_scale(cr, page.plane.width / plane_width, page.plane.height / plane_height);
    cairo_set_source_surface(cr, image.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);

    // The table: a heading row, then a row per point with empty x and y.
    const Box& t = page.table;
    const double column = t.width / 3;
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 0.8);
    for (int r = 0; r <= page.rows + 1; ++r) {
        cairo_move_to(cr, t.x, t.y + r * page.row_height);
        cairo_line_to(cr, t.x + t.width, t.y + r * page.row_height);
    }
    for (int c = 0; c <= 3; ++c) {
        cairo_move_to(cr, t.x + c * column, t.y);
        cairo_line_to(cr, t.x + c * column, t.y + t.height);
    }
    cairo_stroke(cr);
    const double baseline = page.row_height * 0.68;
    const SheetText headings[] = {SheetText::point, SheetText::x, SheetText::y};
    for (int c = 0; c < 3; ++c)
        text(cr, t.x + c * column + 10, t.y + baseline, sheet_text(headings[c]), sans, 12, true);
    for (int r = 1; r <= page.rows; ++r)
        text(cr, t.x + 10, t.y + r * page.row_height + baseline,
             std::string(1, static_cast<char>('A' + r - 1)), sans, 12);
}

void answer_page_content(cairo_t* cr, const std::string& code,
                         const std::vector<ReadingPass>& passes, int first, int last) {
    const AnswerPages pages = answer_pages();
    const double left = PassPage::margin;
    cairo_set_source_rgb(cr, 0, 0, 0);
    text(cr, left, PassPage::margin + 16, sheet_text(SheetText::answer_key), sans, 16, true);
    text(cr, left, PassPage::margin + 36, sheet_text(SheetText::class_code, {code}), sans, 11);
    for (int n = first; n <= last; ++n) {
        const ReadingPass& pass = passes[static_cast<std::size_t>(n - 1)];
        const double top = pages.top + (n - first) * pages.block_height;
        text(cr, left, top + 14, sheet_text(SheetText::pass, {std::to_string(n)}), sans, 12, true);
        for (std::size_t i = 0; i < pass.answers.size(); ++i) {
            const double x = left + static_cast<double>(i % 5) * 102;
            const double y = top + 32 + static_cast<double>(i / 5) * 18;
            text(cr, x, y, pass.answers[i], mono, 12);
        }
    }
}

// A failed write is kept by the file, which writes nothing more and reports
// it at the end; cairo is not told, because its PDF surface leaks what it
// holds when a stream write fails (cairo 1.16, seen by LeakSanitizer), and
// going on costs only the drawing of the remaining pages.
cairo_status_t write_to(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<tools::OutputFile*>(closure)->write(data, length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string write_pdf(const std::string& path, const std::string& code,
                      const std::vector<ReadingPass>& passes) {
    // Nothing is drawn for a file that cannot be written.
    tools::OutputFile out(path);
    if (out.failed()) return out.error();
    SurfacePtr surface(cairo_pdf_surface_create_for_stream(write_to, &out, PassPage::page_width,
                                                           PassPage::page_height));
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE,
                                   ("Souřadnice: pracovní list, kód třídy " + code).c_str());
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "souradnice-worksheet");
    ContextPtr cr(cairo_create(surface.get()));
    const int total = static_cast<int>(passes.size());
    for (int n = 1; n <= total; ++n) {
        pass_page_content(cr.get(), code, n, total, passes[static_cast<std::size_t>(n - 1)]);
        cairo_show_page(cr.get());
    }
    const AnswerPages pages = answer_pages();
    for (int first = 1; first <= total; first += pages.blocks_per_page) {
        answer_page_content(cr.get(), code, passes, first,
                            std::min(total, first + pages.blocks_per_page - 1));
        cairo_show_page(cr.get());
    }
    cr.reset();
    cairo_surface_finish(surface.get());
    const cairo_status_t status = cairo_surface_status(surface.get());
    surface.reset();
    // The font caches go back too, so that a leak checker sees none of ours.
    cairo_debug_reset_static_data();
    FcFini();
    // A failed write: commit() removes the partial file and names the system's
    // reason; cairo's own status only says that something failed.
    if (status != CAIRO_STATUS_SUCCESS && !out.failed())
        return path + ": " + cairo_status_to_string(status);
    return out.commit();
}

}  // namespace souradnice::worksheet
