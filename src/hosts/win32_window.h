// The desktop window on the Windows API itself (Windows 10 and 11): the
// system's half of the desktop host (desktop_host.h). See win32_window.cpp.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <mmsystem.h>

#include <array>
#include <string_view>

#include "hosts/window_backend.h"

namespace souradnice {

class Win32Window final : public WindowBackend {
public:
    Win32Window() = default;
    ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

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
    static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM w, LPARAM l);
    LRESULT handle(UINT message, WPARAM w, LPARAM l);
    bool key_down(WPARAM vk, LPARAM l);
    // Makes the pixels again when the inside of the window has another size.
    bool fit();

    WindowEvents* events_ = nullptr;
    HWND window_ = nullptr;
    HDC pixels_dc_ = nullptr;  // holds the DIB section the host paints
    HBITMAP pixels_ = nullptr;
    HGDIOBJ first_bitmap_ = nullptr;
    std::uint32_t* bits_ = nullptr;
    Size size_;
    bool fresh_ = false;
    bool drop_text_ = false;  // the last key-down types nothing
    bool fullscreen_ = false;
    RECT fullscreen_rect_{};
    int fullscreen_retries_ = 0;
    WINDOWPLACEMENT windowed_{};
    HWAVEOUT wave_ = nullptr;
    HANDLE wave_event_ = nullptr;  // set by winmm when a tone has played
    std::array<WAVEHDR, 2> headers_{};
};

// Shows a message of the command line (UTF-8): on standard output, or
// standard error when it is a complaint, if the program has them (redirected,
// or the console it was started from); a program started by a double click
// has neither, and shows it in a message box instead.
void show_message(std::string_view utf8, bool complaint);

// Writes bytes to a standard handle (STD_OUTPUT_HANDLE, STD_ERROR_HANDLE),
// when the program has it.
void write_standard(DWORD which, std::string_view bytes);

}  // namespace souradnice
