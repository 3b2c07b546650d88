#include "hosts/window_painter.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace souradnice {
namespace {

constexpr int aspect_width = 4;
constexpr int aspect_height = 3;

// A Screen row of colour 0, what pixels taken as black show.
constexpr std::array<std::uint8_t, Screen::width> black_row{};

struct Columns {
    int first;
    int end;
};

// The columns from the first to the last in which rows top..end-1 of the
// Screen differ from the rows shown before (was(y)), each of them differing
// somewhere.
template <class Was>
Columns changed_columns(const Screen& screen, Was was, int top, int end) {
    Columns changed{Screen::width, 0};
    for (int y = top; y < end; ++y) {
        const std::uint8_t* p = screen.line(y);
        const std::uint8_t* q = was(y);
        int x = 0;
        while (x < changed.first && p[x] == q[x]) ++x;
        changed.first = x;
        x = Screen::width;
        while (x > changed.end && p[x - 1] == q[x - 1]) --x;
        changed.end = x;
    }
    return changed;
}

}  // namespace

Rect letterbox(Size window) {
    Rect r{0, 0, window.width, window.width * aspect_height / aspect_width};
    if (r.height > window.height) r = {0, 0, window.height * aspect_width / aspect_height, window.height};
    r.x = (window.width - r.width) / 2;
    r.y = (window.height - r.height) / 2;
    return r;
}

std::array<Rect, 4> letterbox_bars(Size window, Rect p) {
    return {{{0, 0, window.width, p.y},
             {0, p.y + p.height, window.width, window.height - p.y - p.height},
             {0, p.y, p.x, p.height},
             {p.x + p.width, p.y, window.width - p.x - p.width, p.height}}};
}

WindowPainter::WindowPainter(const WindowColours& colours, Placement placement)
    : colours_(colours), placement_(placement) {}

WindowPainter::~WindowPainter() = default;

void WindowPainter::fit(Size size) {
    size_ = size;
    picture_ = placement_ == Placement::letterbox ? letterbox(size) : Rect{0, 0, size.width, size.height};
    // The Screen pixel under the centre of picture pixel p of n: (p + 1/2) * 640 / n.
    auto nearest = [](int p, int source, int n) { return static_cast<std::uint16_t>((2 * p + 1) * source / (2 * n)); };
    column_.resize(static_cast<std::size_t>(std::max(picture_.width, 0)));
    for (int x = 0; x < picture_.width; ++x)
        column_[static_cast<std::size_t>(x)] = nearest(x, Screen::width, picture_.width);
    row_.resize(static_cast<std::size_t>(std::max(picture_.height, 0)));
    for (int y = 0; y < picture_.height; ++y)
        row_[static_cast<std::size_t>(y)] = nearest(y, Screen::height, picture_.height);
}

// Picture columns left..right-1 of picture rows first..end-1; a row showing
// the same Screen row as the one above it is a copy of it.
void WindowPainter::paint_rows(const Screen& screen, const WindowPixels& out, Rect part) const noexcept {
    const std::uint16_t* column = column_.data();
    const int right = part.x + part.width;
    for (int y = part.y; y < part.y + part.height; ++y) {
        std::uint32_t* to = out.pixels + static_cast<std::ptrdiff_t>(picture_.y + y) * out.pitch + picture_.x;
        const int source_row = row_[static_cast<std::size_t>(y)];
        if (y > part.y && row_[static_cast<std::size_t>(y - 1)] == source_row) {
            std::copy(to - out.pitch + part.x, to - out.pitch + right, to + part.x);
            continue;
        }
        const std::uint8_t* from = screen.line(source_row);
        for (int x = part.x; x < right; ++x) to[x] = colours_[from[column[x]] & 15];
    }
}

// The black bars: the whole rows above and below the picture, the two ends
// of the rows beside it (one walk, whichever bars there are).
void WindowPainter::paint_bars(const WindowPixels& out) const noexcept {
    const std::uint32_t black = colours_[0];
    for (int y = 0; y < size_.height; ++y) {
        std::uint32_t* row = out.pixels + static_cast<std::ptrdiff_t>(y) * out.pitch;
        if (y < picture_.y || y >= picture_.y + picture_.height) {
            std::fill_n(row, size_.width, black);
            continue;
        }
        std::fill(row, row + picture_.x, black);
        std::fill(row + picture_.x + picture_.width, row + size_.width, black);
    }
}

const std::vector<Rect>& WindowPainter::paint(const Screen& screen, const WindowPixels& out, bool everything) {
    changed_.clear();
    if (out.size.width <= 0 || out.size.height <= 0) return changed_;
    if ((!painted_ && !black_) || !(out.size == size_)) everything = true;
    if (everything) {
        fit(out.size);
        paint_bars(out);
        paint_rows(screen, out, {0, 0, picture_.width, picture_.height});
        keep(screen);
        changed_.push_back({0, 0, size_.width, size_.height});
        return changed_;
    }
    // Runs of changed Screen rows, each painted over the part of the picture
    // that shows its changed columns.
    auto was = [this](int y) { return black_ ? black_row.data() : painted_->line(y); };
    auto same_row = [&](int y) { return same_pixels(screen.line(y), was(y), Screen::width); };
    auto shown_from = [](const std::vector<std::uint16_t>& source, int from) {
        return static_cast<int>(std::lower_bound(source.begin(), source.end(), from) - source.begin());
    };
    int y = 0;
    while (y < Screen::height) {
        if (same_row(y)) {
            ++y;
            continue;
        }
        const int top = y;
        while (y < Screen::height && !same_row(y)) ++y;
        const Columns columns = changed_columns(screen, was, top, y);
        Rect part{shown_from(column_, columns.first), shown_from(row_, top), 0, 0};
        part.width = shown_from(column_, columns.end) - part.x;
        part.height = shown_from(row_, y) - part.y;
        if (part.empty()) continue;  // too thin to show at this size
        paint_rows(screen, out, part);
        changed_.push_back({picture_.x + part.x, picture_.y + part.y, part.width, part.height});
    }
    if (!changed_.empty()) keep(screen);
    return changed_;
}

void WindowPainter::keep(const Screen& screen) {
    if (!painted_) painted_ = std::make_unique<Screen>(screen);
    else if (&screen != painted_.get()) *painted_ = screen;
    black_ = false;
}

// No black Screen is made for it (224 KB cleared): the rows compared with
// are one black row.
void WindowPainter::take_as_black(Size size) {
    fit(size);
    black_ = true;
}

const std::vector<Rect>& WindowPainter::repaint(const WindowPixels& out) {
    changed_.clear();
    if (black_) {
        if (!(out.size == size_)) fit(out.size);
        for (int y = 0; y < size_.height; ++y)
            std::fill_n(out.pixels + static_cast<std::ptrdiff_t>(y) * out.pitch, size_.width, colours_[0]);
        changed_.push_back({0, 0, size_.width, size_.height});
        return changed_;
    }
    if (!painted_) return changed_;
    return paint(*painted_, out, true);
}

}  // namespace souradnice
