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
    : colours_(colours), placement_(placement) {
    for (std::size_t c = 0; c < colours.size(); ++c) {
        const std::uint32_t v = colours[c];
        low_[c] = (v & 0xFF) | std::uint64_t{(v >> 16) & 0xFF} << 32;
        high_[c] = ((v >> 8) & 0xFF) | std::uint64_t{v >> 24} << 32;
    }
}

WindowPainter::~WindowPainter() = default;

// Along an axis of n picture pixels for s Screen pixels, in units of 1/n of
// a Screen pixel (1/s of a picture pixel): picture pixel p covers
// [p*s, (p+1)*s), Screen pixel j covers [j*n, (j+1)*n).
WindowPainter::Axis WindowPainter::axis(int s, int n) {
    Axis a;
    const auto count = static_cast<std::size_t>(std::max(n, 0));
    a.first.resize(count);
    a.last.resize(count);
    a.at.resize(count);
    a.averaged = n < s;
    if (!a.averaged) {
        // The Screen pixel under the centre of picture pixel p: (p + 1/2) * s / n.
        for (int p = 0; p < n; ++p) {
            const auto i = static_cast<std::size_t>(p);
            a.first[i] = a.last[i] = static_cast<std::uint16_t>((2 * p + 1) * s / (2 * n));
            a.at[i] = static_cast<std::uint32_t>(i);
        }
        a.weight.assign(count, 256);
        return a;
    }
    for (int p = 0; p < n; ++p) {
        const int start = p * s;
        const int end = start + s;
        // Each weight the step of the covered part so far, rounded to
        // 1/256: the weights of a picture pixel sum to 256 exactly.
        auto so_far = [&](int j) { return (512 * (std::min((j + 1) * n, end) - start) + s) / (2 * s); };
        int j = start / n;
        const int last = (end - 1) / n;
        int before = 0;
        while (j < last && so_far(j) == 0) ++j;  // too thin a part to weigh
        int top = last;
        while (top > j && so_far(top - 1) == 256) --top;
        const auto i = static_cast<std::size_t>(p);
        a.first[i] = static_cast<std::uint16_t>(j);
        a.last[i] = static_cast<std::uint16_t>(top);
        a.at[i] = static_cast<std::uint32_t>(a.weight.size());
        for (; j <= top; ++j) {
            const int now = j == top ? 256 : so_far(j);
            a.weight.push_back(static_cast<std::uint16_t>(now - before));
            before = now;
        }
    }
    return a;
}

void WindowPainter::fit(Size size) {
    size_ = size;
    picture_ = placement_ == Placement::letterbox ? letterbox(size) : Rect{0, 0, size.width, size.height};
    columns_ = axis(Screen::width, picture_.width);
    rows_ = axis(Screen::height, picture_.height);
}

// Picture columns left..right-1 of picture rows first..end-1; a row showing
// the same Screen row as the one above it is a copy of it.
void WindowPainter::paint_rows(const Screen& screen, const WindowPixels& out, Rect part) const noexcept {
    const std::uint16_t* column = columns_.first.data();
    const std::uint16_t* row = rows_.first.data();
    const int right = part.x + part.width;
    for (int y = part.y; y < part.y + part.height; ++y) {
        std::uint32_t* to = out.pixels + static_cast<std::ptrdiff_t>(picture_.y + y) * out.pitch + picture_.x;
        const int source_row = row[y];
        if (y > part.y && row[y - 1] == source_row) {
            std::copy(to - out.pitch + part.x, to - out.pitch + right, to + part.x);
            continue;
        }
        const std::uint8_t* from = screen.line(source_row);
        for (int x = part.x; x < right; ++x) to[x] = colours_[from[column[x]] & 15];
    }
}

// The same part where an axis is averaged: each picture pixel the weighted
// sum of its Screen pixels, every byte of the colours apart, rounded. A row
// of picture pixels showing one Screen row, as the one above it, is a copy.
void WindowPainter::paint_averaged(const Screen& screen, const WindowPixels& out, Rect part) const noexcept {
    // Weights of 256 * 256 and bytes to 255 keep each lane below 2^24.
    constexpr std::uint64_t half = std::uint64_t{0x8000} << 32 | 0x8000;
    const int right = part.x + part.width;
    for (int y = part.y; y < part.y + part.height; ++y) {
        const auto yi = static_cast<std::size_t>(y);
        std::uint32_t* to = out.pixels + static_cast<std::ptrdiff_t>(picture_.y + y) * out.pitch + picture_.x;
        const int top = rows_.first[yi];
        const int bottom = rows_.last[yi];
        if (y > part.y && top == bottom && rows_.first[yi - 1] == top && rows_.last[yi - 1] == top) {
            std::copy(to - out.pitch + part.x, to - out.pitch + right, to + part.x);
            continue;
        }
        const std::uint16_t* row_weight = rows_.weight.data() + rows_.at[yi];
        for (int x = part.x; x < right; ++x) {
            const auto xi = static_cast<std::size_t>(x);
            const int left = columns_.first[xi];
            const int count = columns_.last[xi] - left + 1;
            const std::uint16_t* column_weight = columns_.weight.data() + columns_.at[xi];
            // Most of the picture is flat: one colour under the whole pixel.
            const std::uint8_t colour = screen.line(top)[left] & 15;
            bool flat = true;
            for (int r = top; r <= bottom && flat; ++r) {
                const std::uint8_t* from = screen.line(r) + left;
                for (int i = 0; i < count; ++i) flat = flat && (from[i] & 15) == colour;
            }
            if (flat) {
                to[x] = colours_[colour];
                continue;
            }
            std::uint64_t low = 0;
            std::uint64_t high = 0;
            for (int r = top; r <= bottom; ++r) {
                const std::uint8_t* from = screen.line(r) + left;
                const std::uint32_t wr = row_weight[r - top];
                for (int i = 0; i < count; ++i) {
                    const std::uint64_t w = wr * column_weight[i];
                    const std::size_t c = from[i] & 15;
                    low += w * low_[c];
                    high += w * high_[c];
                }
            }
            // Each rounded byte now at bits 0 and 32 of its lanes.
            low = (low + half) >> 16;
            high = (high + half) >> 16;
            to[x] = static_cast<std::uint32_t>((low & 0xFF) | (low >> 16 & 0xFF0000) | (high & 0xFF) << 8 |
                                               (high >> 16 & 0xFF0000) << 8);
        }
    }
}

void WindowPainter::paint_part(const Screen& screen, const WindowPixels& out, Rect part) const noexcept {
    if (columns_.averaged || rows_.averaged) paint_averaged(screen, out, part);
    else paint_rows(screen, out, part);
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
        paint_part(screen, out, {0, 0, picture_.width, picture_.height});
        keep(screen);
        changed_.push_back({0, 0, size_.width, size_.height});
        return changed_;
    }
    // Runs of changed Screen rows, each painted over the part of the picture
    // that shows its changed columns.
    auto was = [this](int y) { return black_ ? black_row.data() : painted_->line(y); };
    auto same_row = [&](int y) { return same_pixels(screen.line(y), was(y), Screen::width); };
    // The first picture pixel whose Screen pixels (first or last of them)
    // reach from on.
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
        Rect part{shown_from(columns_.last, columns.first), shown_from(rows_.last, top), 0, 0};
        part.width = shown_from(columns_.first, columns.end) - part.x;
        part.height = shown_from(rows_.first, y) - part.y;
        if (part.empty()) continue;  // too thin to show at this size
        part.x += picture_.x;
        part.y += picture_.y;
        // Averaged rows may take from two runs: the parts are joined, so
        // that none overlaps another.
        if (!changed_.empty() && part.y < changed_.back().y + changed_.back().height) {
            const Rect was = changed_.back();
            const int right = std::max(was.x + was.width, part.x + part.width);
            const int bottom = std::max(was.y + was.height, part.y + part.height);
            part.x = std::min(was.x, part.x);
            part.y = std::min(was.y, part.y);
            part.width = right - part.x;
            part.height = bottom - part.y;
            changed_.pop_back();
        }
        paint_part(screen, out, {part.x - picture_.x, part.y - picture_.y, part.width, part.height});
        changed_.push_back(part);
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
