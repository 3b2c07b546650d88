#include "png_writer.h"

#include <png.h>

#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/palette.h"

namespace souradnice {

std::string write_png(const std::string& path, const Screen& screen) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                         std::fclose);
    if (!file) return path + ": " + std::strerror(errno);

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return path + ": out of memory";
    }
    // libpng reports its failures by longjmp; nothing with a destructor is
    // created between here and the end.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return path + ": could not write the PNG";
    }
    png_init_io(png, file.get());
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

    if (std::fflush(file.get()) != 0) return path + ": " + std::strerror(errno);
    return {};
}

}  // namespace souradnice
