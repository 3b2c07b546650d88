// The desktop window on the Windows API itself, for Windows 10 and 11: only
// the system's calls, under the desktop host (desktop_host.h), which decides.
//
// The host paints the inside of the window into a DIB section at its own
// size (the one window painter, as on Linux) and this shows what changed;
// the window opens at twice 640x480 when the screen has room for it and
// follows each monitor's DPI. Keys come from the window's keyboard
// messages: typed characters from WM_CHAR in the user's layout, everything
// else from key-downs by scan code. The speaker is winmm. Full screen is
// borderless over the whole monitor; closing the window (or Alt+F4, as
// everywhere on Windows) ends the program with status 0.
//
// It cannot: compose characters with Alt and keypad digits, see keys while
// the window is not focused, or see the keys Windows keeps for itself
// (Alt+Tab, Ctrl+Alt+Del, the Windows key's combinations).
// Depends on user32, gdi32, winmm, kernel32 and the C++ standard library.
#include "hosts/win32_window.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/palette.h"
#include "hosts/desktop_host.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace souradnice {
namespace {

constexpr wchar_t window_class[] = L"cz.souradnice.Souradnice";
constexpr int icon_resource = 1;
constexpr UINT refill_screen = WM_APP;  // full screen again, after a move that undid it

// The physical key of a key-down. Pause and Num Lock share a scan code, and
// Ctrl turns Pause into VK_CANCEL (Ctrl+Break), so those go by the virtual key.
std::optional<PcKey> pc_key(WPARAM vk, LPARAM l) {
    switch (vk) {
    case VK_PAUSE:
    case VK_CANCEL: return PcKey::pause;
    case VK_NUMLOCK: return PcKey::num_lock;
    case VK_SNAPSHOT: return PcKey::print_screen;
    default: break;
    }
    unsigned scan = (l >> 16) & 0xFF;
    bool extended = (l >> 24) & 1;
    if (scan == 0) {  // injected with a virtual key only
        const UINT mapped = MapVirtualKeyW(static_cast<UINT>(vk), MAPVK_VK_TO_VSC_EX);
        scan = mapped & 0xFF;
        extended = (mapped & 0xFF00) == 0xE000;
    }
    return pc_key_from_scan_code(scan, extended);
}

bool is_down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

HeldKeys held_keys() {
    return {.shift = is_down(VK_SHIFT),
            .ctrl = is_down(VK_CONTROL),
            .left_alt = is_down(VK_LMENU),
            .right_alt = is_down(VK_RMENU),
            .num_lock = (GetKeyState(VK_NUMLOCK) & 1) != 0};
}

bool is_keypad_number(PcKey key) {
    return (key >= PcKey::keypad0 && key <= PcKey::keypad9) || key == PcKey::keypad_period;
}

// The window's outer size for a client area of width x height.
SIZE outer_size(int width, int height, DWORD style) {
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, style, FALSE, 0);
    return {r.right - r.left, r.bottom - r.top};
}

}  // namespace

Win32Window::~Win32Window() {
    if (wave_) {
        waveOutReset(wave_);
        stop_sound();
    }
    if (wave_event_) CloseHandle(wave_event_);
    if (window_) {
        // The host may be gone: what the window says while it goes is the system's.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    if (pixels_dc_) {
        SelectObject(pixels_dc_, first_bitmap_);
        DeleteDC(pixels_dc_);
    }
    if (pixels_) DeleteObject(pixels_);
}

void Win32Window::open(WindowEvents& events, bool full_screen) {
    events_ = &events;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance;
    auto icon = [instance](int size_x, int size_y) {
        return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(icon_resource), IMAGE_ICON,
                                             GetSystemMetrics(size_x), GetSystemMetrics(size_y), 0));
    };
    wc.hIcon = icon(SM_CXICON, SM_CYICON);
    wc.hIconSm = icon(SM_CXSMICON, SM_CYSMICON);
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    wc.lpszClassName = window_class;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw DisplayUnavailable("cannot open a window (no window class)");

    const DWORD style = WS_OVERLAPPEDWINDOW;
    RECT work{0, 0, 640, 480};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const SIZE frame = outer_size(0, 0, style);
    const Size inside = first_window_size({work.right - work.left, work.bottom - work.top}, {frame.cx, frame.cy});
    const SIZE size = outer_size(inside.width, inside.height, style);
    const int x = work.left + std::max(0L, (work.right - work.left - size.cx) / 2);
    const int y = work.top + std::max(0L, (work.bottom - work.top - size.cy) / 2);
    window_ = CreateWindowExW(0, window_class, L"Souřadnice", style, x, y, size.cx, size.cy, nullptr, nullptr,
                              instance, this);
    if (!window_) throw DisplayUnavailable("cannot open a window");
    wave_event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ShowWindow(window_, SW_SHOWNORMAL);
    if (full_screen) switch_full_screen();
}

bool Win32Window::fit() {
    RECT client;
    GetClientRect(window_, &client);
    const Size size{client.right, client.bottom};
    if (size.width <= 0 || size.height <= 0 || (bits_ && size == size_)) return false;  // minimised: kept
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size.width;
    info.bmiHeader.biHeight = -size.height;  // top row first, as the painter paints
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP made = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!made) return false;
    if (!pixels_dc_) pixels_dc_ = CreateCompatibleDC(nullptr);
    const HGDIOBJ before = SelectObject(pixels_dc_, made);
    if (pixels_) DeleteObject(pixels_);
    else first_bitmap_ = before;
    pixels_ = made;
    bits_ = static_cast<std::uint32_t*>(bits);
    size_ = size;
    fresh_ = true;
    return true;
}

WindowSurface Win32Window::surface() {
    WindowSurface out;
    fit();
    if (!bits_) return out;
    GdiFlush();  // GDI is done with the pixels before the host writes them
    for (Color c = 0; c < 16; ++c) out.colours[c] = palette_argb(c);
    out.pixels = {bits_, size_.width, size_};
    out.fresh = std::exchange(fresh_, false);
    return out;
}

void Win32Window::show(std::span<const Rect> changed) {
    for (const Rect& r : changed) {
        const RECT part{r.x, r.y, r.x + r.width, r.y + r.height};
        InvalidateRect(window_, &part, FALSE);
    }
    UpdateWindow(window_);  // paints now, if anything needs it
}

LRESULT CALLBACK Win32Window::window_proc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        self->window_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return self ? self->handle(message, w, l) : DefWindowProcW(hwnd, message, w, l);
}

LRESULT Win32Window::handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_CLOSE:
        // The run ends after the pump, outside this callback: C++ exceptions
        // must not cross the system's code.
        events_->close_requested();
        return 0;
    case WM_ERASEBKGND: return 1;  // the pixels cover the whole inside
    case WM_SIZE:
        if (fit()) events_->repaint();
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window_, &ps);
        const RECT& r = ps.rcPaint;
        if (bits_) BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, pixels_dc_, r.left, r.top, SRCCOPY);
        EndPaint(window_, &ps);
        return 0;
    }
    case WM_GETMINMAXINFO: {
        const SIZE min = outer_size(smallest_window.width, smallest_window.height,
                                    static_cast<DWORD>(GetWindowLongW(window_, GWL_STYLE)));
        reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = {min.cx, min.cy};
        return 0;
    }
    case WM_DPICHANGED: {
        // Moved to a monitor of another scale: the size Windows proposes for it.
        const RECT* r = reinterpret_cast<const RECT*>(l);
        SetWindowPos(window_, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (key_down(w, l)) return 0;
        break;  // Alt+F4: the system closes the window
    case WM_KEYUP:
    case WM_SYSKEYUP: events_->key_up(); return 0;
    case WM_CHAR:
    case WM_SYSCHAR:
        events_->text_unit(static_cast<char16_t>(w));
        return 0;  // the system would beep at an Alt+letter with no menu
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR: return 0;
    case WM_WINDOWPOSCHANGED:
        // Under Wine a window manager may answer the switch to full screen
        // with a stale geometry, which Wine then takes over; ask again.
        if (fullscreen_ && fullscreen_retries_ > 0 && !IsIconic(window_)) {
            RECT now;
            GetWindowRect(window_, &now);
            if (!EqualRect(&now, &fullscreen_rect_)) {
                --fullscreen_retries_;
                PostMessageW(window_, refill_screen, 0, 0);
            }
        }
        break;  // the system turns it into WM_SIZE
    case refill_screen:
        if (fullscreen_) {
            const RECT& m = fullscreen_rect_;
            SetWindowPos(window_, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top, SWP_NOOWNERZORDER);
        }
        return 0;
    case WM_SYSCOMMAND:
        // Alt or F10 alone would open the window menu and take the next keys.
        if ((w & 0xFFF0) == SC_KEYMENU) return 0;
        break;
    default: break;
    }
    return DefWindowProcW(window_, message, w, l);
}

// False when the system is to have the key (Alt+F4).
bool Win32Window::key_down(WPARAM vk, LPARAM l) {
    const std::optional<PcKey> key = pc_key(vk, l);
    HeldKeys held = held_keys();
    if (key == PcKey::f4 && desktop_modifiers(held).alt) {
        events_->system_key();
        return false;
    }
    // Windows has already applied Num Lock and Shift to a keypad key: a
    // digit comes as VK_NUMPAD0.., a cursor key as VK_HOME.., even with
    // Shift lifted behind the program's back. Its virtual key decides.
    if (key && is_keypad_number(*key)) {
        const bool digit = (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) || vk == VK_DECIMAL;
        held.num_lock = digit != held.shift;
    }
    drop_text_ = events_->key_down({key, held, ((l >> 30) & 1) != 0, layout_letter(static_cast<int>(vk), 'A')});
    return true;
}

void Win32Window::switch_full_screen() {
    const LONG style = GetWindowLongW(window_, GWL_STYLE);
    if (!fullscreen_) {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        windowed_.length = sizeof windowed_;
        if (!GetWindowPlacement(window_, &windowed_) ||
            !GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor))
            return;
        // Borderless over the whole monitor, taskbar included.
        SetWindowLongW(window_, GWL_STYLE, (style & ~WS_OVERLAPPEDWINDOW) | WS_POPUP);
        const RECT& m = monitor.rcMonitor;
        SetWindowPos(window_, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
                     SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
        fullscreen_ = true;
        fullscreen_rect_ = m;
        fullscreen_retries_ = 3;
    } else {
        SetWindowLongW(window_, GWL_STYLE, (style & ~WS_POPUP) | WS_OVERLAPPEDWINDOW);
        SetWindowPlacement(window_, &windowed_);
        SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
        fullscreen_ = false;
    }
    InvalidateRect(window_, nullptr, FALSE);
}

void Win32Window::poll() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            events_->close_requested();
            break;
        }
        drop_text_ = false;
        TranslateMessage(&message);  // posts the WM_CHAR of a key-down, read next
        DispatchMessageW(&message);
        // A key taken as a key of its own types nothing: not the character
        // Windows made of it, nor an accent pending from a dead key before it.
        const bool key_down = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
        if (key_down && drop_text_) {
            MSG text;
            while (PeekMessageW(&text, nullptr, WM_CHAR, WM_DEADCHAR, PM_REMOVE) ||
                   PeekMessageW(&text, nullptr, WM_SYSCHAR, WM_SYSDEADCHAR, PM_REMOVE)) {
            }
        }
    }
}

void Win32Window::wait(std::optional<std::chrono::milliseconds> timeout) {
    // While a tone sounds, its end wakes the wait too.
    const DWORD handles = wave_ ? 1 : 0;
    const DWORD limit = timeout ? static_cast<DWORD>(timeout->count()) : INFINITE;
    MsgWaitForMultipleObjectsEx(handles, &wave_event_, limit, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    poll();
}

void Win32Window::hide() {
    if (window_) ShowWindow(window_, SW_HIDE);
}

bool Win32Window::play(std::span<const std::int16_t> samples) {
    if (!wave_) {
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 1;
        format.nSamplesPerSec = tone_rate;
        format.wBitsPerSample = 16;
        format.nBlockAlign = 2;
        format.nAvgBytesPerSec = tone_rate * 2;
        if (waveOutOpen(&wave_, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(wave_event_), 0,
                        CALLBACK_EVENT) != MMSYSERR_NOERROR) {
            wave_ = nullptr;
            return false;
        }
    }
    for (WAVEHDR& h : headers_) {
        if ((h.dwFlags & WHDR_PREPARED) && !(h.dwFlags & WHDR_DONE)) continue;
        if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(wave_, &h, sizeof h);
        h = {};
        h.lpData = reinterpret_cast<LPSTR>(const_cast<std::int16_t*>(samples.data()));
        h.dwBufferLength = static_cast<DWORD>(samples.size_bytes());
        if (waveOutPrepareHeader(wave_, &h, sizeof h) == MMSYSERR_NOERROR) waveOutWrite(wave_, &h, sizeof h);
        break;
    }
    return true;
}

std::size_t Win32Window::samples_queued() {
    std::size_t queued = 0;
    for (const WAVEHDR& h : headers_)
        if ((h.dwFlags & WHDR_PREPARED) && !(h.dwFlags & WHDR_DONE)) queued += h.dwBufferLength / sizeof(std::int16_t);
    return queued;
}

void Win32Window::stop_sound() {
    if (!wave_) return;
    for (WAVEHDR& h : headers_)
        if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(wave_, &h, sizeof h);
    headers_ = {};
    waveOutClose(wave_);
    wave_ = nullptr;
}

WindowBackend::ClockReading Win32Window::local_time() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

bool Win32Window::console_attached() {
    DWORD mode;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) &&
           GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode);
}

void Win32Window::write_stdout(std::string_view bytes) { write_standard(STD_OUTPUT_HANDLE, bytes); }

void Win32Window::write_stderr(std::string_view bytes) { write_standard(STD_ERROR_HANDLE, bytes); }

void Win32Window::sleep(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

}  // namespace souradnice
