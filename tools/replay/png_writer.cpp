/*
 * Writes the screen through libpng into an OutputFile: write_to() passes each encoded block on,
 * and commit() puts the finished file in place. A failure in libpng or in a write jumps back to
 * the setjmp() in write_png(), which frees libpng's structures and returns an error text; the
 * OutputFile's destructor then removes the temporary file.
 */
#include "png_writer.h"

#include <png.h>

#include <array>
#include <csetjmp>

#include "core/palette.h"
#include "tools/files/output_file.h"

namespace souradnice {

namespace {

// The reason for a failed write stays in the OutputFile; png_error() only starts the jump and does
// not return.
void write_to(png_structp png, png_bytep data, png_size_t length) {
    if (!static_cast<tools::OutputFile*>(png_get_io_ptr(png))->write(data, length))
        png_error(png, "write failed");
}

// OutputFile::write() keeps no buffer, so there is nothing to flush.
void no_flush(png_structp) {}

// libpng's own words stay out of the one line the tool writes.
[[noreturn]] void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quiet_warning(png_structp, png_const_charp) {}

}  // namespace

std::string write_png(const std::string& path, const Screen& screen) {
    tools::OutputFile file(path);
    if (file.failed()) return file.error();

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return path + ": out of memory";
    }
    // libpng reports its failures by longjmp; nothing with a destructor is
    // created between here and the end.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return file.failed() ? file.error() : path + ": could not write the PNG";
    }
    png_set_write_fn(png, &file, write_to, no_flush);
    // Eight bits per pixel let the screen's bytes go out as rows unchanged; each is an index into
    // the 16 colours set below.
    png_set_IHDR(png, info, Screen::width, Screen::height, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::array<png_color, 16> palette{};
    for (int c = 0; c < 16; ++c) {
        const Rgb rgb = palette_rgb(static_cast<Color>(c));
        palette[static_cast<std::size_t>(c)] = {rgb.r, rgb.g, rgb.b};
    }
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_write_info(png, info);
    const std::uint8_t* pixels = screen.pixels().data();
    for (int y = 0; y < Screen::height; ++y)
        png_write_row(png, pixels + static_cast<std::size_t>(y) * Screen::width);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return file.commit();
}

}  // namespace souradnice
