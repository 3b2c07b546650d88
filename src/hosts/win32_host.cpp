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
#include <cstdio>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/palette.h"
#include "platform/keymap.h"
#include "platform/shown_frame.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace souradnice {
namespace {

constexpr int aspect_width = 4;
constexpr int aspect_height = 3;
constexpr int audio_rate = 22050;
constexpr wchar_t window_class[] = L"cz.souradnice.Souradnice";
constexpr int icon_resource = 1;
constexpr UINT refill_screen = WM_APP;  // full screen again, after a move that undid it

constexpr PcKey plus(PcKey first, int n) { return static_cast<PcKey>(static_cast<int>(first) + n); }

// Scan codes (set 1, as the PC's) of the keys outside the runs in scan_key.
// The extended flag tells the cursor block from the keypad, and the right
// Ctrl and Alt from the left ones.
struct ScanKey {
    unsigned scan;
    PcKey key;
};
using K = PcKey;
constexpr ScanKey plain_scan_keys[] = {
    {0x01, K::escape}, {0x0C, K::minus}, {0x0D, K::equals}, {0x0E, K::backspace},
    {0x0F, K::tab}, {0x1A, K::left_bracket}, {0x1B, K::right_bracket}, {0x1C, K::enter},
    {0x1D, K::left_ctrl}, {0x27, K::semicolon}, {0x28, K::apostrophe}, {0x29, K::grave},
    {0x2A, K::left_shift}, {0x2B, K::backslash}, {0x33, K::comma}, {0x34, K::period},
    {0x35, K::slash}, {0x36, K::right_shift}, {0x37, K::keypad_multiply}, {0x38, K::left_alt},
    {0x39, K::space}, {0x3A, K::caps_lock}, {0x46, K::scroll_lock}, {0x47, K::keypad7},
    {0x48, K::keypad8}, {0x49, K::keypad9}, {0x4A, K::keypad_minus}, {0x4B, K::keypad4},
    {0x4C, K::keypad5}, {0x4D, K::keypad6}, {0x4E, K::keypad_plus}, {0x4F, K::keypad1},
    {0x50, K::keypad2}, {0x51, K::keypad3}, {0x52, K::keypad0}, {0x53, K::keypad_period},
    {0x56, K::intl_backslash}, {0x57, K::f11}, {0x58, K::f12},
};
constexpr ScanKey extended_scan_keys[] = {
    {0x1C, K::keypad_enter}, {0x1D, K::right_ctrl}, {0x35, K::keypad_divide},
    {0x37, K::print_screen}, {0x38, K::alt_gr}, {0x47, K::home}, {0x48, K::up},
    {0x49, K::page_up}, {0x4B, K::left}, {0x4D, K::right}, {0x4F, K::end}, {0x50, K::down},
    {0x51, K::page_down}, {0x52, K::insert}, {0x53, K::del}, {0x5B, K::left_meta},
    {0x5C, K::right_meta}, {0x5D, K::menu},
};

std::optional<PcKey> scan_key(unsigned scan, bool extended) {
    if (!extended) {
        // The runs of the main block, left to right from their first code.
        if (scan >= 0x02 && scan <= 0x0B) return plus(K::digit1, static_cast<int>(scan - 0x02));
        if (scan >= 0x3B && scan <= 0x44) return plus(K::f1, static_cast<int>(scan - 0x3B));
        for (auto [first, row] : {std::pair{0x10u, "qwertyuiop"}, {0x1Eu, "asdfghjkl"}, {0x2Cu, "zxcvbnm"}}) {
            const std::string_view letters = row;
            if (scan >= first && scan < first + letters.size())
                return letter_key(letters.substr(scan - first, 1));
        }
    }
    const std::span<const ScanKey> keys =
        extended ? std::span<const ScanKey>(extended_scan_keys) : plain_scan_keys;
    for (const ScanKey& k : keys)
        if (k.scan == scan) return k.key;
    return std::nullopt;
}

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
    return scan_key(scan, extended);
}

bool is_down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// The right Alt key is AltGr on the layouts that type with it (and Windows
// adds a left Ctrl to it), so while it is down neither Ctrl nor Alt counts.
Modifiers modifiers() {
    const bool alt_gr = is_down(VK_RMENU);
    return {.shift = is_down(VK_SHIFT),
            .ctrl = !alt_gr && is_down(VK_CONTROL),
            .alt = !alt_gr && is_down(VK_LMENU),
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

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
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
    bool first_frame = true;
    bool closed = false;
    PressTranslator keys;
    std::deque<KeyEvent> arrived;  // from the window procedure, for the next pump
    wchar_t high_surrogate = 0;
    bool fullscreen = false;
    RECT fullscreen_rect{};
    int fullscreen_retries = 0;
    WINDOWPLACEMENT windowed{};
    HWAVEOUT wave = nullptr;
    HANDLE wave_event = nullptr;  // set by winmm when a tone has played
    bool wave_failed = false;
    std::vector<std::int16_t> tone;
    std::array<WAVEHDR, 2> tone_headers{};

    State() = default;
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

Win32Host::Win32Host(const DesktopOptions& options) : state_(std::make_unique<State>()) {
    State& st = *state_;
    st.options = options;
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

    // 4:3 at twice 640x480 when the desktop has room for it.
    const DWORD style = WS_OVERLAPPEDWINDOW;
    RECT work{0, 0, 640, 480};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    SIZE size = outer_size(640, 480, style);
    for (double scale : {2.0, 1.5}) {
        const SIZE s = outer_size(static_cast<int>(640 * scale), static_cast<int>(480 * scale), style);
        if (s.cx <= work.right - work.left && s.cy <= work.bottom - work.top) {
            size = s;
            break;
        }
    }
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
        const SIZE min = outer_size(320, 240, static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)));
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
    // The largest 4:3 rectangle in the window, centred; black around it.
    RECT client;
    GetClientRect(window, &client);
    const int out_w = client.right, out_h = client.bottom;
    int w = out_w, h = out_w * aspect_height / aspect_width;
    if (h > out_h) w = out_h * aspect_width / aspect_height, h = out_h;
    const int x = (out_w - w) / 2, y = (out_h - h) / 2;
    SetStretchBltMode(dc, COLORONCOLOR);  // nearest pixel: sharp
    StretchDIBits(dc, x, y, w, h, 0, 0, Screen::width, Screen::height,
                  shown.shown()->pixels().data(),
                  reinterpret_cast<const BITMAPINFO*>(&bitmap), DIB_RGB_COLORS, SRCCOPY);
    auto* black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const RECT bars[] = {{0, 0, out_w, y}, {0, y + h, out_w, out_h},  // above, below
                         {0, y, x, y + h}, {x + w, y, out_w, y + h}};  // left, right
    for (const RECT& bar : bars)
        if (bar.right > bar.left && bar.bottom > bar.top) FillRect(dc, &bar, black);
}

// False when the system is to have the key (Alt+F4).
bool Win32Host::State::key_down(WPARAM vk, LPARAM l) {
    const bool repeat = (l >> 30) & 1;
    std::optional<PcKey> key = pc_key(vk, l);
    Modifiers mods = modifiers();
    if (key == PcKey::enter && is_down(VK_MENU)) {
        // Held down, the key repeat would switch back and forth.
        if (!repeat) switch_fullscreen();
        keys.drop_text();
        return true;
    }
    if (key == PcKey::f4 && mods.alt) {
        keys.drop_text();
        return false;
    }
    // Windows has already applied Num Lock and Shift to a keypad key: a
    // digit comes as VK_NUMPAD0.., a cursor key as VK_HOME.., even with
    // Shift lifted behind the program's back. Its virtual key decides.
    if (key && is_keypad_number(*key)) {
        const bool digit = (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) || vk == VK_DECIMAL;
        mods.num_lock = digit != mods.shift;
    }
    // Ctrl with a letter goes by the letter the layout puts on the key.
    std::optional<PcKey> layout_letter;
    if (vk >= 'A' && vk <= 'Z') layout_letter = plus(PcKey::a, static_cast<int>(vk - 'A'));
    for (KeyEvent event : keys.key_down(key, mods, layout_letter)) arrived.push_back(event);
    return true;
}

void Win32Host::State::character(WPARAM unit) {
    char32_t c = static_cast<char32_t>(unit);
    if (c >= 0xD800 && c < 0xDC00) {  // the first half of a pair
        high_surrogate = static_cast<wchar_t>(c);
        return;
    }
    if (c >= 0xDC00 && c < 0xE000) {
        if (!high_surrogate) return;
        c = 0x10000 + ((static_cast<char32_t>(high_surrogate) - 0xD800) << 10) + (c - 0xDC00);
    }
    high_surrogate = 0;
    std::string utf8;
    append_utf8(utf8, c);
    for (KeyEvent event : keys.text(utf8)) arrived.push_back(event);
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
    if (st.first_frame && st.options.report_first_frame) {
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        // 100 ns steps since 1601 to the Unix epoch's seconds and nanoseconds.
        const unsigned long long ticks =
            ((static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime) -
            116444736000000000ULL;
        char line[64];
        const int n = std::snprintf(line, sizeof line, "first frame at %llu.%09llu\n", ticks / 10000000,
                                    ticks % 10000000 * 100);
        write_handle(GetStdHandle(STD_ERROR_HANDLE), std::string_view(line, static_cast<std::size_t>(n)));
    }
    st.first_frame = false;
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
    if (state_->options.fixed_clock) return *state_->options.fixed_clock;
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wHour, now.wMinute, std::min<int>(now.wSecond, 59), now.wMilliseconds / 10};
}

void Win32Host::beep() {
    State& st = *state_;
    st.close_audio_when_done();
    if (!st.wave && !st.wave_failed) {
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 1;
        format.nSamplesPerSec = audio_rate;
        format.wBitsPerSample = 16;
        format.nBlockAlign = 2;
        format.nAvgBytesPerSec = audio_rate * 2;
        if (waveOutOpen(&st.wave, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(st.wave_event), 0,
                        CALLBACK_EVENT) != MMSYSERR_NOERROR) {
            st.wave = nullptr;
            st.wave_failed = true;  // no sound device: the beep is silent
        }
    }
    if (!st.wave) return;
    if (st.tone.empty()) {
        st.tone.resize(audio_rate / 4);
        // A square wave, as the speaker makes: 800 periods a second, two halves each.
        for (std::size_t i = 0; i < st.tone.size(); ++i)
            st.tone[i] = (i * 2 * 800 / audio_rate) % 2 ? 4000 : -4000;
    }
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
