// The one scaling of the 640x350 Screen to a display's own pixels, for every
// host that shows it: both desktop windows (SDL, Windows), which the desktop
// host paints (desktop_host.h), and the browser's canvas (web_host.h). Sharp
// pixels where the display has room for every Screen pixel, averaged ones
// where it has not; whole numbers, no system's calls.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/screen.h"

namespace souradnice {

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Where the picture goes in a window of this size: the largest 4:3
// rectangle, centred (as a PC monitor showed 640x350, each pixel taller
// than wide).
Rect letterbox(Size window);

// The black bars around the picture: above, below, left, right; a bar the
// picture leaves no room for is empty.
std::array<Rect, 4> letterbox_bars(Size window, Rect picture);

// A window's own pixels: 32 bits each, in the window's format (four 8-bit
// channels, in whatever order: a blend is taken byte by byte).
struct WindowPixels {
    std::uint32_t* pixels = nullptr;
    int pitch = 0;  // pixels from the start of one row to the next
    Size size;
};

// The 16 colours in a window's pixel format.
using WindowColours = std::array<std::uint32_t, 16>;

// Where the picture stands in the pixels painted: letterboxed between black
// bars (a window, whatever its size), or over all of them (the page's canvas,
// which the page keeps near 4:3 itself, in whole device pixels).
enum class Placement { letterbox, whole };

// Paints the Screen into a window's pixels: the picture at its placement,
// black bars around it. Along an axis where the picture has at least as many
// pixels as the Screen, each picture pixel is the Screen pixel under its
// centre (nearest neighbour, in whole numbers; a centre on the edge between
// two takes the right or lower one), so every Screen pixel shows, sharp.
// Along an axis where it has fewer (a picture narrower than 640 or shorter
// than 350), the nearest pixel would drop whole Screen columns or rows, and
// with them strokes of letters: there each picture pixel is the mean of the
// Screen pixels it covers, weighted by the part of each it covers (in steps
// of 1/256), so every Screen pixel adds its colour to some picture pixel.
// A flat area keeps its palette colour exactly. After the first
// painting only what shows the Screen's changes is painted again: for each
// run of changed rows, the columns from the first to the last that changed
// (with what an averaged picture pixel takes from beside them).
class WindowPainter {
public:
    explicit WindowPainter(const WindowColours& colours, Placement placement = Placement::letterbox);
    ~WindowPainter();
    WindowPainter(const WindowPainter&) = delete;
    WindowPainter& operator=(const WindowPainter&) = delete;

    // Brings out up to date with screen: the whole window when everything
    // is asked for (new pixels, another size), otherwise what differs from
    // the Screen last painted. Returns the parts of the window that changed
    // (none when nothing did), valid until the next painting.
    const std::vector<Rect>& paint(const Screen& screen, const WindowPixels& out, bool everything);
    // The whole window again from the Screen last painted (none before the first).
    const std::vector<Rect>& repaint(const WindowPixels& out);
    // The window's pixels are all black at this size (a canvas just given
    // it, or cleared), as a painting of a black Screen: the next painting
    // paints and reports only what is not black.
    void take_as_black(Size size);

private:
    // What the Screen pixels along one axis give each picture pixel along
    // it: Screen pixels first[p]..last[p], their weights (summing to 256)
    // from weight[at[p]] on. Nearest: one Screen pixel of weight 256.
    struct Axis {
        bool averaged = false;
        std::vector<std::uint16_t> first;
        std::vector<std::uint16_t> last;
        std::vector<std::uint32_t> at;
        std::vector<std::uint16_t> weight;
    };

    static Axis axis(int screen_pixels, int picture_pixels);
    void fit(Size size);
    void paint_bars(const WindowPixels& out) const noexcept;
    void paint_rows(const Screen& screen, const WindowPixels& out, Rect part) const noexcept;
    void paint_averaged(const Screen& screen, const WindowPixels& out, Rect part) const noexcept;
    void paint_part(const Screen& screen, const WindowPixels& out, Rect part) const noexcept;
    void keep(const Screen& screen);  // as what the window shows now

    WindowColours colours_;
    // Each colour's four bytes spread over 32-bit lanes (bytes 0 and 2 in
    // low, 1 and 3 in high), to be summed with weights without carries.
    std::array<std::uint64_t, 16> low_{};
    std::array<std::uint64_t, 16> high_{};
    Placement placement_;
    Size size_;
    Rect picture_;
    Axis columns_;  // the Screen columns of each picture column
    Axis rows_;     // the Screen rows of each picture row
    std::unique_ptr<Screen> painted_;    // 224 KB: on the heap
    bool black_ = false;                 // the window shows black, not painted_
    std::vector<Rect> changed_;
};

}  // namespace souradnice
