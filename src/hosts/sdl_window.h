// The desktop window on SDL2 (Linux and other POSIX desktops): the system's
// half of the desktop host (desktop_host.h). See sdl_window.cpp.
#pragma once

#include <SDL.h>

#include "hosts/window_backend.h"

namespace souradnice {

class SdlWindow final : public WindowBackend {
public:
    SdlWindow() = default;
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    void open(WindowEvents& events, bool full_screen) override;
    WindowSurface surface() override;
    void show(std::span<const Rect> changed) override;
    void poll() override;
    void wait(std::optional<std::chrono::milliseconds> timeout) override;
    void switch_full_screen() override;
    void hide() override;
    bool play(std::span<const std::int16_t> samples) override;
    std::size_t samples_queued() override;
    void stop_sound() override;
    ClockReading local_time() override;
    bool console_attached() override;
    void write_stdout(std::string_view bytes) override;
    void write_stderr(std::string_view bytes) override;
    void sleep(int milliseconds) override;

private:
    void handle(const SDL_Event& event);
    // What the events asked for, done once they are all taken.
    void catch_up();

    WindowEvents* events_ = nullptr;
    bool initialised_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Surface* locked_ = nullptr;   // the surface painted, until show()
    SDL_Surface* scratch_ = nullptr;  // 32-bit pixels for a window surface of another depth
    Uint32 format_ = SDL_PIXELFORMAT_UNKNOWN;  // of the pixels painted last
    bool resized_ = false;  // the surface is made again: paint it all
    bool push_ = false;     // the display lost the picture: show the surface again
    bool covering_ = false;  // full screen made by hand: the window covers the display
    SDL_Rect windowed_{};    // where the window was before it covered the display
    SDL_AudioDeviceID audio_ = 0;
};

// X11's part (sdl_x11.cpp). Whether a window manager looks after the window
// (yes, where that cannot be told).
bool window_manager_runs(SDL_Window* window);
// SDL's late wake-ups of a closed window are no error; before SDL_Init.
void ignore_late_wakeups_on_x11();

}  // namespace souradnice
