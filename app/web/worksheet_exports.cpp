// The printable worksheet's C++ half in the WebAssembly module: a class
// code's reading passes taken from the drill on the script host, as the PDF
// tool takes them (the code itself the page reads with souradnice_class_code,
// class_code_exports.cpp). The page (web/page/print.js) lays them out for the browser's
// print dialog.
#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "worksheet/reading_passes.h"
#include "worksheet/worksheet.h"

using namespace souradnice;

namespace {

constexpr int answer_bytes = 16;  // one result line, NUL-padded
constexpr int pass_bytes = worksheet::plane_width * worksheet::plane_height +
                           pass_shape::points * answer_bytes;

}  // namespace

// Passes 1..count of the code (hundredths since midnight), in one block the
// page frees with _free: per pass the plane's colour indices (plane_width ×
// plane_height, rows top to bottom) and then its ten result lines of 16 bytes
// each, NUL-padded. Null when the drill did not show what a pass shows.
extern "C" EMSCRIPTEN_KEEPALIVE std::uint8_t* souradnice_worksheet(int code, int count) {
    try {
        const auto passes = reading_passes(time_of_day_at(code), count);
        auto* block = static_cast<std::uint8_t*>(std::calloc(passes.size(), pass_bytes));
        if (!block) return nullptr;
        std::uint8_t* at = block;
        for (const ReadingPass& pass : passes) {
            for (int y = 0; y < worksheet::plane_height; ++y)
                for (int x = 0; x < worksheet::plane_width; ++x) *at++ = pass.screen->pixel(x, y);
            for (const std::string& line : pass.answers) {
                std::memcpy(at, line.data(), std::min<std::size_t>(line.size(), answer_bytes - 1));
                at += answer_bytes;
            }
        }
        return block;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// A pass's points (one answer of answer_bytes each in the block) and the
// bytes of one answer.
extern "C" EMSCRIPTEN_KEEPALIVE int souradnice_worksheet_points() { return pass_shape::points; }
extern "C" EMSCRIPTEN_KEEPALIVE int souradnice_worksheet_answer_bytes() { return answer_bytes; }

// What a sheet says, as the PDF says it: a line "name<TAB>text" each, UTF-8,
// "%s" where something is filled in. Valid as long as the module.
extern "C" EMSCRIPTEN_KEEPALIVE const char* souradnice_sheet_texts() {
    static const std::string table = [] {
        std::string lines;
        for (const worksheet::SheetTextRow& row : worksheet::sheet_texts) {
            lines.append(row.name).append("\t").append(row.utf8).append("\n");
        }
        return lines;
    }();
    return table.c_str();
}

// The plane's height in pixels (its width is the screen's, 640).
extern "C" EMSCRIPTEN_KEEPALIVE int souradnice_worksheet_rows() { return worksheet::plane_height; }

// The ink of a colour on paper, 0xRRGGBB.
extern "C" EMSCRIPTEN_KEEPALIVE int souradnice_ink(int color) {
    const Rgb c = worksheet::ink(static_cast<Color>(color));
    return c.r << 16 | c.g << 8 | c.b;
}
