// Desktop host on the Windows API itself, for Windows 10 and 11.
//
// Shows the 640x350 Screen in a resizable window at 4:3, as a PC monitor
// showed that mode (each pixel taller than wide), stretched by GDI with
// sharp pixels and letterboxed; the window opens at twice 640x480 when the
// screen has room for it and follows each monitor's DPI. Keys come from the
// window's keyboard messages: typed characters from WM_CHAR in the user's
// layout, everything else from key-downs by scan code, through keymap.
// The speaker is an 800 Hz square wave through winmm. Alt+Enter switches
// borderless full screen and never reaches the program; closing the window
// (or Alt+F4, as everywhere on Windows) ends the program with status 0.
//
// It cannot: compose characters with Alt and keypad digits, see keys while
// the window is not focused, or see the keys Windows keeps for itself
// (Alt+Tab, Ctrl+Alt+Del, the Windows key's combinations).
// Depends on user32, gdi32, winmm, kernel32 and the C++ standard library.
#include "hosts/win32_host.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/palette.h"
#include "hosts/desktop_core.h"
#include "platform/shown_frame.h"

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

std::wstring to_wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

bool usable(HANDLE h) { return h && h != INVALID_HANDLE_VALUE; }

void write_handle(HANDLE out, std::string_view bytes) {
    DWORD written;
    if (usable(out)) WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// The window's outer size for a client area of width x height.
SIZE outer_size(int width, int height, DWORD style) {
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, style, FALSE, 0);
    return {r.right - r.left, r.bottom - r.top};
}

}  // namespace

struct Win32Host::State {
    DesktopOptions options;
    HINSTANCE instance = nullptr;
    HWND window = nullptr;
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[16];
    } bitmap{};
    ShownFrame shown;
    FirstFrameReport first_frame;
    bool closed = false;
    DesktopKeys keys;
    std::deque<KeyEvent> arrived;  // from the window procedure, for the next pump
    bool fullscreen = false;
    RECT fullscreen_rect{};
    int fullscreen_retries = 0;
    WINDOWPLACEMENT windowed{};
    HWAVEOUT wave = nullptr;
    HANDLE wave_event = nullptr;  // set by winmm when a tone has played
    bool wave_failed = false;
    std::vector<std::int16_t> tone;
    std::array<WAVEHDR, 2> tone_headers{};

    explicit State(const DesktopOptions& options) : options(options), first_frame(options.report_first_frame) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State();

    static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM w, LPARAM l);
    void paint(HDC dc);
    bool key_down(WPARAM vk, LPARAM l);
    void character(WPARAM unit);
    void switch_fullscreen();
    void close_audio_when_done();
};

Win32Host::Win32Host(const DesktopOptions& options) : state_(std::make_unique<State>(options)) {
    State& st = *state_;
    st.shown.update(Screen{});  // black until the program paints
    st.instance = GetModuleHandleW(nullptr);
    BITMAPINFOHEADER& header = st.bitmap.header;
    header.biSize = sizeof header;
    header.biWidth = Screen::width;
    header.biHeight = -Screen::height;  // top row first, as the Screen holds it
    header.biPlanes = 1;
    header.biBitCount = 8;
    header.biCompression = BI_RGB;
    header.biClrUsed = 16;
    for (Color c = 0; c < 16; ++c) {
        const Rgb rgb = palette_rgb(c);
        st.bitmap.colors[c] = {rgb.b, rgb.g, rgb.r, 0};
    }

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = State::window_proc;
    wc.hInstance = st.instance;
    wc.hIcon = static_cast<HICON>(LoadImageW(st.instance, MAKEINTRESOURCEW(icon_resource), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    wc.hIconSm = static_cast<HICON>(LoadImageW(st.instance, MAKEINTRESOURCEW(icon_resource), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), 0));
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
    st.window = CreateWindowExW(0, window_class, L"Souřadnice", style, x, y, size.cx, size.cy,
                                nullptr, nullptr, st.instance, &st);
    if (!st.window) throw DisplayUnavailable("cannot open a window");
    st.wave_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ShowWindow(st.window, SW_SHOWNORMAL);
    if (options.fullscreen) st.switch_fullscreen();
    UpdateWindow(st.window);
}

Win32Host::~Win32Host() = default;

Win32Host::State::~State() {
    if (wave) {
        waveOutReset(wave);
        for (WAVEHDR& h : tone_headers)
            if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(wave, &h, sizeof h);
        waveOutClose(wave);
    }
    if (wave_event) CloseHandle(wave_event);
    if (window) DestroyWindow(window);
}

LRESULT CALLBACK Win32Host::State::window_proc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto* created = reinterpret_cast<CREATESTRUCTW*>(l);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created->lpCreateParams));
    }
    auto* st = reinterpret_cast<State*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!st) return DefWindowProcW(hwnd, message, w, l);
    switch (message) {
    case WM_CLOSE:
        // Ended by the next pump, outside this callback: C++ exceptions must
        // not cross the system's code.
        st->closed = true;
        return 0;
    case WM_ERASEBKGND: return 1;  // paint covers every pixel
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        st->paint(dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_GETMINMAXINFO: {
        const SIZE min = outer_size(smallest_window.width, smallest_window.height,
                                    static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)));
        reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = {min.cx, min.cy};
        return 0;
    }
    case WM_DPICHANGED: {
        // Moved to a monitor of another scale: the size Windows proposes for it.
        const RECT* r = reinterpret_cast<const RECT*>(l);
        SetWindowPos(hwnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (st->key_down(w, l)) return 0;
        break;  // Alt+F4: the system closes the window
    case WM_KEYUP:
    case WM_SYSKEYUP:
        st->keys.key_up();
        return 0;
    case WM_CHAR:
    case WM_SYSCHAR:
        st->character(w);
        return 0;  // the system would beep at an Alt+letter with no menu
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR: return 0;
    case WM_WINDOWPOSCHANGED:
        // Under Wine a window manager may answer the switch to full screen
        // with a stale geometry, which Wine then takes over; ask again.
        if (st->fullscreen && st->fullscreen_retries > 0 && !IsIconic(hwnd)) {
            RECT now;
            GetWindowRect(hwnd, &now);
            if (!EqualRect(&now, &st->fullscreen_rect)) {
                --st->fullscreen_retries;
                PostMessageW(hwnd, refill_screen, 0, 0);
            }
        }
        break;  // the system turns it into WM_SIZE
    case refill_screen:
        if (st->fullscreen) {
            const RECT& m = st->fullscreen_rect;
            SetWindowPos(hwnd, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
                         SWP_NOOWNERZORDER);
        }
        return 0;
    case WM_SYSCOMMAND:
        // Alt or F10 alone would open the window menu and take the next keys.
        if ((w & 0xFFF0) == SC_KEYMENU) return 0;
        break;
    default: break;
    }
    return DefWindowProcW(hwnd, message, w, l);
}

void Win32Host::State::paint(HDC dc) {
    RECT client;
    GetClientRect(window, &client);
    const Size size{client.right, client.bottom};
    const Rect p = letterbox(size);
    SetStretchBltMode(dc, COLORONCOLOR);  // nearest pixel: sharp
    StretchDIBits(dc, p.x, p.y, p.width, p.height, 0, 0, Screen::width, Screen::height,
                  shown.shown()->pixels().data(),
                  reinterpret_cast<const BITMAPINFO*>(&bitmap), DIB_RGB_COLORS, SRCCOPY);
    auto* black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    for (const Rect& bar : letterbox_bars(size, p)) {
        const RECT r{bar.x, bar.y, bar.x + bar.width, bar.y + bar.height};
        if (!bar.empty()) FillRect(dc, &r, black);
    }
}

// False when the system is to have the key (Alt+F4).
bool Win32Host::State::key_down(WPARAM vk, LPARAM l) {
    const bool repeat = (l >> 30) & 1;
    const std::optional<PcKey> key = pc_key(vk, l);
    HeldKeys held = held_keys();
    if (key == PcKey::f4 && desktop_modifiers(held).alt) {
        keys.drop_text();
        return false;
    }
    // Windows has already applied Num Lock and Shift to a keypad key: a
    // digit comes as VK_NUMPAD0.., a cursor key as VK_HOME.., even with
    // Shift lifted behind the program's back. Its virtual key decides.
    if (key && is_keypad_number(*key)) {
        const bool digit = (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) || vk == VK_DECIMAL;
        held.num_lock = digit != held.shift;
    }
    const DesktopKeyDown down = keys.key_down(key, held, repeat, layout_letter(static_cast<int>(vk), 'A'));
    if (down.switch_full_screen) switch_fullscreen();
    for (KeyEvent event : down.events) arrived.push_back(event);
    return true;
}

void Win32Host::State::character(WPARAM unit) {
    for (KeyEvent event : keys.utf16_text(static_cast<char16_t>(unit))) arrived.push_back(event);
}

void Win32Host::State::switch_fullscreen() {
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    if (!fullscreen) {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        windowed.length = sizeof windowed;
        if (!GetWindowPlacement(window, &windowed) ||
            !GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor))
            return;
        // Borderless over the whole monitor, taskbar included.
        SetWindowLongW(window, GWL_STYLE, (style & ~WS_OVERLAPPEDWINDOW) | WS_POPUP);
        const RECT& m = monitor.rcMonitor;
        SetWindowPos(window, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
                     SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
        fullscreen = true;
        fullscreen_rect = m;
        fullscreen_retries = 3;
    } else {
        SetWindowLongW(window, GWL_STYLE, (style & ~WS_POPUP) | WS_OVERLAPPEDWINDOW);
        SetWindowPlacement(window, &windowed);
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
        fullscreen = false;
    }
    InvalidateRect(window, nullptr, FALSE);
}

void Win32Host::present(const Screen& screen) {
    State& st = *state_;
    if (st.shown.update(screen)) InvalidateRect(st.window, nullptr, FALSE);
    UpdateWindow(st.window);  // paints now, if anything needs it
    // The first picture of the program itself, not the blank window before it.
    if (auto line = st.first_frame.shown(std::chrono::system_clock::now()))
        write_handle(GetStdHandle(STD_ERROR_HANDLE), *line);
}

void Win32Host::pump_keys(KeyboardQueue& queue) {
    State& st = *state_;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            st.closed = true;
            break;
        }
        TranslateMessage(&message);  // posts the WM_CHAR of a key-down, read next
        DispatchMessageW(&message);
        // A key taken as a key of its own types nothing: not the character
        // Windows made of it, nor an accent pending from a dead key before it.
        const bool key_down = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
        if (key_down && st.keys.text_is_taken()) {
            MSG text;
            while (PeekMessageW(&text, nullptr, WM_CHAR, WM_DEADCHAR, PM_REMOVE) ||
                   PeekMessageW(&text, nullptr, WM_SYSCHAR, WM_SYSDEADCHAR, PM_REMOVE)) {
            }
        }
    }
    st.close_audio_when_done();
    for (KeyEvent key : st.arrived) queue.push(key);
    st.arrived.clear();
    if (st.closed) throw HostClosed{};
}

void Win32Host::wait_event(KeyboardQueue& queue) {
    State& st = *state_;
    // While a beep sounds, its end wakes the wait too, to let the device go.
    const DWORD handles = st.wave ? 1 : 0;
    MsgWaitForMultipleObjectsEx(handles, &st.wave_event, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    pump_keys(queue);
}

TimeOfDay Win32Host::time_of_day() {
    return desktop_time(state_->options.fixed_clock, [] {
        SYSTEMTIME now;
        GetLocalTime(&now);
        return ClockReading{now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
    });
}

void Win32Host::beep() {
    State& st = *state_;
    st.close_audio_when_done();
    if (!st.wave && !st.wave_failed) {
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 1;
        format.nSamplesPerSec = tone_rate;
        format.wBitsPerSample = 16;
        format.nBlockAlign = 2;
        format.nAvgBytesPerSec = tone_rate * 2;
        if (waveOutOpen(&st.wave, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(st.wave_event), 0,
                        CALLBACK_EVENT) != MMSYSERR_NOERROR) {
            st.wave = nullptr;
            st.wave_failed = true;  // no sound device: the beep is silent
        }
    }
    if (!st.wave) return;
    if (st.tone.empty()) st.tone = beep_tone();
    // Beeps faster than they sound would pile up; a PC speaker does not queue
    // either. One more may wait behind the one sounding.
    for (WAVEHDR& h : st.tone_headers) {
        if ((h.dwFlags & WHDR_PREPARED) && !(h.dwFlags & WHDR_DONE)) continue;
        if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(st.wave, &h, sizeof h);
        h = {};
        h.lpData = reinterpret_cast<LPSTR>(st.tone.data());
        h.dwBufferLength = static_cast<DWORD>(st.tone.size() * sizeof(std::int16_t));
        if (waveOutPrepareHeader(st.wave, &h, sizeof h) == MMSYSERR_NOERROR)
            waveOutWrite(st.wave, &h, sizeof h);
        return;
    }
}

void Win32Host::State::close_audio_when_done() {
    if (!wave) return;
    for (const WAVEHDR& h : tone_headers)
        if ((h.dwFlags & WHDR_PREPARED) && !(h.dwFlags & WHDR_DONE)) return;
    // An open device keeps a mixer busy even in silence.
    for (WAVEHDR& h : tone_headers)
        if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(wave, &h, sizeof h);
    tone_headers = {};
    waveOutClose(wave);
    wave = nullptr;
}

bool Win32Host::console_attached() {
    DWORD mode;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) &&
           GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode);
}

void Win32Host::write_stdout(std::string_view bytes) { write_handle(GetStdHandle(STD_OUTPUT_HANDLE), bytes); }

void Win32Host::pause(int milliseconds) { Sleep(static_cast<DWORD>(std::max(milliseconds, 0))); }

void Win32Host::restore_display() {
    // The desktop was there before the window; it is again once the window goes.
    if (state_->window) ShowWindow(state_->window, SW_HIDE);
}

void show_message(std::string_view utf8, bool complaint) {
    HANDLE out = GetStdHandle(complaint ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    // A window program started from a console has no handles of its own, but
    // may write to that console.
    if (!usable(out) && AttachConsole(ATTACH_PARENT_PROCESS))
        out = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    if (usable(out)) {
        DWORD mode, written;
        if (GetConsoleMode(out, &mode)) {  // whatever the console's code page
            const std::wstring wide = to_wide(utf8);
            WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        } else {
            write_handle(out, utf8);
        }
        return;
    }
    MessageBoxW(nullptr, to_wide(utf8).c_str(), L"Souřadnice",
                MB_OK | (complaint ? MB_ICONWARNING : MB_ICONINFORMATION));
}

}  // namespace souradnice
