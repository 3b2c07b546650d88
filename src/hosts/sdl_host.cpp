// Desktop host on SDL2, for Linux and other POSIX desktops.
//
// Shows the 640x350 Screen in a resizable window at 4:3, as a PC monitor
// showed that mode (each pixel taller than wide), scaled with sharp
// pixels and letterboxed by the window painter (window_painter.h) into the window
// surface, no GL renderer of ours; only the rows that changed are painted
// and shown again. Keys come from the window: typed characters from
// SDL's text input in the user's layout, everything else from key-downs by
// physical position, through keymap. The speaker is an 800 Hz tone through
// SDL audio. Alt+Enter switches full screen (with no window manager to do it,
// by making the window cover the display) and never reaches the program;
// closing the window ends the program at once with status 0.
//
// It needs an X11 or Wayland desktop (or another display SDL can drive) and
// cannot: compose characters with Alt and keypad digits, tell a sound
// card's absence from silence (no audio device simply means no beep), or see
// keys while the window is not focused.
// Depends on SDL2 and the C++ standard library (on X11 also on the libX11
// that SDL loads, to ask whether a window manager runs).
#include "hosts/sdl_host.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/palette.h"
#include "hosts/desktop_core.h"

namespace souradnice {
namespace {

std::optional<PcKey> pc_key(SDL_Scancode code) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        return static_cast<PcKey>(static_cast<int>(PcKey::a) + (code - SDL_SCANCODE_A));
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_0)
        return static_cast<PcKey>(static_cast<int>(PcKey::digit1) + (code - SDL_SCANCODE_1));
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
        return static_cast<PcKey>(static_cast<int>(PcKey::f1) + (code - SDL_SCANCODE_F1));
    if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9)
        return static_cast<PcKey>(static_cast<int>(PcKey::keypad1) + (code - SDL_SCANCODE_KP_1));
    switch (code) {
    case SDL_SCANCODE_MINUS: return PcKey::minus;
    case SDL_SCANCODE_EQUALS: return PcKey::equals;
    case SDL_SCANCODE_LEFTBRACKET: return PcKey::left_bracket;
    case SDL_SCANCODE_RIGHTBRACKET: return PcKey::right_bracket;
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH: return PcKey::backslash;
    case SDL_SCANCODE_SEMICOLON: return PcKey::semicolon;
    case SDL_SCANCODE_APOSTROPHE: return PcKey::apostrophe;
    case SDL_SCANCODE_GRAVE: return PcKey::grave;
    case SDL_SCANCODE_COMMA: return PcKey::comma;
    case SDL_SCANCODE_PERIOD: return PcKey::period;
    case SDL_SCANCODE_SLASH: return PcKey::slash;
    case SDL_SCANCODE_SPACE: return PcKey::space;
    case SDL_SCANCODE_NONUSBACKSLASH: return PcKey::intl_backslash;
    case SDL_SCANCODE_RETURN: return PcKey::enter;
    case SDL_SCANCODE_BACKSPACE: return PcKey::backspace;
    case SDL_SCANCODE_TAB: return PcKey::tab;
    case SDL_SCANCODE_ESCAPE: return PcKey::escape;
    case SDL_SCANCODE_INSERT: return PcKey::insert;
    case SDL_SCANCODE_DELETE: return PcKey::del;
    case SDL_SCANCODE_HOME: return PcKey::home;
    case SDL_SCANCODE_END: return PcKey::end;
    case SDL_SCANCODE_PAGEUP: return PcKey::page_up;
    case SDL_SCANCODE_PAGEDOWN: return PcKey::page_down;
    case SDL_SCANCODE_LEFT: return PcKey::left;
    case SDL_SCANCODE_RIGHT: return PcKey::right;
    case SDL_SCANCODE_UP: return PcKey::up;
    case SDL_SCANCODE_DOWN: return PcKey::down;
    case SDL_SCANCODE_KP_0: return PcKey::keypad0;
    case SDL_SCANCODE_KP_PERIOD: return PcKey::keypad_period;
    case SDL_SCANCODE_KP_ENTER: return PcKey::keypad_enter;
    case SDL_SCANCODE_KP_PLUS: return PcKey::keypad_plus;
    case SDL_SCANCODE_KP_MINUS: return PcKey::keypad_minus;
    case SDL_SCANCODE_KP_MULTIPLY: return PcKey::keypad_multiply;
    case SDL_SCANCODE_KP_DIVIDE: return PcKey::keypad_divide;
    case SDL_SCANCODE_PRINTSCREEN: return PcKey::print_screen;
    case SDL_SCANCODE_SCROLLLOCK: return PcKey::scroll_lock;
    case SDL_SCANCODE_PAUSE: return PcKey::pause;
    case SDL_SCANCODE_LSHIFT: return PcKey::left_shift;
    case SDL_SCANCODE_RSHIFT: return PcKey::right_shift;
    case SDL_SCANCODE_LCTRL: return PcKey::left_ctrl;
    case SDL_SCANCODE_RCTRL: return PcKey::right_ctrl;
    case SDL_SCANCODE_LALT: return PcKey::left_alt;
    case SDL_SCANCODE_RALT: return PcKey::alt_gr;
    case SDL_SCANCODE_CAPSLOCK: return PcKey::caps_lock;
    case SDL_SCANCODE_NUMLOCKCLEAR: return PcKey::num_lock;
    case SDL_SCANCODE_LGUI: return PcKey::left_meta;
    case SDL_SCANCODE_RGUI: return PcKey::right_meta;
    case SDL_SCANCODE_APPLICATION: return PcKey::menu;
    default: return std::nullopt;
    }
}

HeldKeys held_keys(Uint16 mod) {
    return {.shift = (mod & KMOD_SHIFT) != 0,
            .ctrl = (mod & KMOD_CTRL) != 0,
            .left_alt = (mod & KMOD_LALT) != 0,
            .right_alt = (mod & KMOD_RALT) != 0,
            .mode_switch = (mod & KMOD_MODE) != 0,
            .num_lock = (mod & KMOD_NUM) != 0};
}

// The launcher's icon in small: two axes and a plotted point.
void set_icon(SDL_Window* window) {
    constexpr int size = 32;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    auto* pixels = static_cast<std::uint32_t*>(icon->pixels);
    const int stride = icon->pitch / 4;
    auto dot = [&](int x, int y, Color c) { pixels[y * stride + x] = palette_argb(c); };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) dot(x, y, 0);
    for (int i = 3; i < 29; ++i) {
        dot(i, 18, 15);  // x axis
        dot(16, i, 15);  // y axis
    }
    for (int i = 16; i <= 22; i += 2) dot(i, 10, 11);  // guide lines
    for (int i = 10; i <= 18; i += 2) dot(22, i, 11);
    for (int i = -2; i <= 2; ++i) {
        dot(22 + i, 10 + i, 14);  // the point's cross
        dot(22 + i, 10 - i, 14);
    }
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

// Whether a window manager looks after the window. Without one (an X session
// that runs nothing but this program, as on a kiosk-style lab PC) nobody
// carries out a request for full screen, yet SDL takes it as done and paints
// for a window of the display's size. A window manager that follows the
// desktop conventions names itself on the root window.
bool window_manager_runs(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    // SDL has libX11 loaded; its functions are looked up there, so that the
    // program needs no libX11 of its own.
    void* x11 = SDL_LoadObject("libX11.so.6");
    if (!x11) return true;
    const auto intern_atom = reinterpret_cast<decltype(&XInternAtom)>(SDL_LoadFunction(x11, "XInternAtom"));
    const auto get_property =
        reinterpret_cast<decltype(&XGetWindowProperty)>(SDL_LoadFunction(x11, "XGetWindowProperty"));
    const auto x_free = reinterpret_cast<decltype(&XFree)>(SDL_LoadFunction(x11, "XFree"));
    bool runs = true;
    if (intern_atom && get_property && x_free) {
        Display* display = info.info.x11.display;
        const Atom check = intern_atom(display, "_NET_SUPPORTING_WM_CHECK", True);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* value = nullptr;
        runs = check != None &&
               get_property(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                            &count, &left, &value) == Success &&
               count == 1;
        if (value) x_free(value);
    }
    SDL_UnloadObject(x11);
    return runs;
#else
    (void)window;
    return true;
#endif
}

#if defined(SDL_VIDEO_DRIVER_X11)
// SDL wakes its own wait for events with an event sent to the window over a
// second connection to the X server; the last such event may reach the server
// after the window is gone, when the window was just closed, and Xlib's
// default answer to the error ends the program with status 1. That one error
// is of no consequence; any other goes on to the handler before.
using XErrorHandlerFunction = int (*)(Display*, XErrorEvent*);
XErrorHandlerFunction earlier_x_error_handler = nullptr;
constexpr unsigned char x_send_event = 25;  // the request's code

int ignore_late_wakeups(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == x_send_event) return 0;
    return earlier_x_error_handler ? earlier_x_error_handler(display, error) : 0;
}
#endif

// Before SDL opens its connections: it keeps the handler it finds to pass
// errors on to, and puts it back when it closes them, the second last.
void ignore_late_wakeups_on_x11() {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!std::getenv("DISPLAY") || earlier_x_error_handler) return;
    void* x11 = SDL_LoadObject("libX11.so.6");  // the one SDL opens too; stays loaded
    const auto set_handler = x11 ? reinterpret_cast<decltype(&XSetErrorHandler)>(
                                       SDL_LoadFunction(x11, "XSetErrorHandler"))
                                 : nullptr;
    if (set_handler) earlier_x_error_handler = set_handler(ignore_late_wakeups);
#endif
}

}  // namespace

struct SdlHost::State {
    DesktopOptions options;
    SDL_Window* window = nullptr;
    std::optional<WindowPainter> painter;  // made for the window surface's pixel format
    Uint32 painter_format = SDL_PIXELFORMAT_UNKNOWN;
    SDL_Surface* scratch = nullptr;  // 32-bit pixels for a window surface of another depth
    bool repaint = true;             // the surface's pixels are new: paint all of them
    bool push = false;               // the display lost the picture: show the surface again
    FirstFrameReport first_frame;
    bool covering = false;  // full screen made by hand: the window covers the display
    SDL_Rect windowed{};    // where the window was before it covered the display
    DesktopKeys keys;
    SDL_AudioDeviceID audio = 0;
    bool audio_failed = false;
    bool audio_running = false;

    explicit State(const DesktopOptions& options) : options(options), first_frame(options.report_first_frame) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State();

    std::vector<Rect> paint(const Screen* screen);
    void switch_full_screen();
    void handle(const SDL_Event& event, KeyboardQueue& queue);
    void stop_audio_when_done();
};

SdlHost::SdlHost(const DesktopOptions& options) : state_(std::make_unique<State>(options)) {
    State& st = *state_;
    // A drill left at its menu should not keep the classroom's monitors on.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // SDL would settle for its invisible drivers, or let a display library
    // print its own complaints; without a desktop there is simply no window.
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    const bool driver_chosen = requested && *requested;
#if defined(__unix__) && !defined(__APPLE__)
    if (!driver_chosen && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        throw DisplayUnavailable("no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
#endif
    ignore_late_wakeups_on_x11();
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        throw DisplayUnavailable("no display to open a window on", SDL_GetError());
    const std::string_view driver = SDL_GetCurrentVideoDriver();
    if (!driver_chosen && (driver == "offscreen" || driver == "dummy"))
        throw DisplayUnavailable("no display to open a window on");
    // We scale the picture ourselves into the window surface, which X shows
    // as it is: SDL need not put a GL renderer (with its 100 MB) behind it.
    // Elsewhere (Wayland) SDL shows the surface through a renderer of its own.
    if (driver == "x11") SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);

    SDL_Rect usable{0, 0, 0, 0};
    SDL_GetDisplayUsableBounds(0, &usable);
    // SDL sizes the inside; 40 pixels leave room for a title bar.
    const Size size = first_window_size({usable.w, usable.h}, {0, 40});
    // Full screen comes after the window, once it is known who can make it.
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    st.window = SDL_CreateWindow("Souřadnice", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 size.width, size.height, flags);
    // On a throw, ~State closes what was opened.
    if (!st.window || !SDL_GetWindowSurface(st.window))
        throw DisplayUnavailable("cannot open a window", SDL_GetError());
    SDL_SetWindowMinimumSize(st.window, smallest_window.width, smallest_window.height);
    set_icon(st.window);
    // Only keys matter; the mouse must not wake the waiting program.
    for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL,
                        SDL_FINGERDOWN, SDL_FINGERUP, SDL_FINGERMOTION})
        SDL_EventState(type, SDL_IGNORE);
    SDL_StartTextInput();
    if (options.fullscreen) st.switch_full_screen();
    st.paint(std::make_unique<Screen>().get());  // black until the program paints
}

SdlHost::~SdlHost() = default;

SdlHost::State::~State() {
    if (audio) SDL_CloseAudioDevice(audio);
    if (scratch) SDL_FreeSurface(scratch);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
}

// Paints screen (with none, the Screen painted last) into the window surface
// by our own scaling, and shows what changed.
std::vector<Rect> SdlHost::State::paint(const Screen* screen) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);  // made again after a resize
    if (!surface) return {};
    if (!painter || surface->format->format != painter_format) {
        SDL_PixelFormat* format = surface->format->BytesPerPixel == 4 ? surface->format : nullptr;
        SDL_PixelFormat* argb = format ? nullptr : SDL_AllocFormat(SDL_PIXELFORMAT_ARGB8888);
        WindowColours colours{};
        for (Color c = 0; c < 16; ++c) {
            const Rgb rgb = palette_rgb(c);
            colours[c] = SDL_MapRGB(format ? format : argb, rgb.r, rgb.g, rgb.b);
        }
        if (argb) SDL_FreeFormat(argb);
        painter.emplace(colours);
        painter_format = surface->format->format;
        repaint = true;
    }
    SDL_Surface* target = surface;
    if (surface->format->BytesPerPixel != 4) {
        if (!scratch || scratch->w != surface->w || scratch->h != surface->h) {
            if (scratch) SDL_FreeSurface(scratch);
            scratch = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_ARGB8888);
            if (!scratch) return {};
            repaint = true;
        }
        target = scratch;
    }
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return {};
    const WindowPixels pixels{static_cast<std::uint32_t*>(target->pixels), target->pitch / 4,
                              {target->w, target->h}};
    std::vector<Rect> changed = screen    ? painter->paint(*screen, pixels, repaint)
                                : repaint ? painter->repaint(pixels)
                                          : std::vector<Rect>{};
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    repaint = false;
    std::vector<SDL_Rect> rects;
    for (const Rect& r : changed) rects.push_back({r.x, r.y, r.width, r.height});
    if (target != surface)
        for (SDL_Rect& r : rects) SDL_BlitSurface(scratch, &r, surface, &r);
    if (push) {
        SDL_UpdateWindowSurface(window);
        push = false;
    } else if (!rects.empty()) {
        SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
    }
    return changed;
}

// Full screen by the window manager; without one, the window is made to cover
// the display by hand, so that SDL's idea of its size stays the real one.
void SdlHost::State::switch_full_screen() {
    push = true;
    if (covering) {
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowSize(window, windowed.w, windowed.h);
        SDL_SetWindowPosition(window, windowed.x, windowed.y);
        covering = false;
    } else if (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) {
        SDL_SetWindowFullscreen(window, 0);
    } else if (window_manager_runs(window)) {
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_Rect display;
        if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &display) != 0) return;
        SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
        SDL_GetWindowSize(window, &windowed.w, &windowed.h);
        SDL_SetWindowBordered(window, SDL_FALSE);
        SDL_SetWindowPosition(window, display.x, display.y);
        SDL_SetWindowSize(window, display.w, display.h);
        covering = true;
    }
}

void SdlHost::present(const Screen& screen) {
    State& st = *state_;
    if (st.paint(&screen).empty()) return;
    // The first picture of the program itself, not the blank window before it.
    if (auto line = st.first_frame.shown(std::chrono::system_clock::now())) std::fputs(line->c_str(), stderr);
}

void SdlHost::State::handle(const SDL_Event& event, KeyboardQueue& queue) {
    switch (event.type) {
    case SDL_QUIT: throw HostClosed{};
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: throw HostClosed{};
        case SDL_WINDOWEVENT_SIZE_CHANGED: repaint = push = true; break;  // before the next wait
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED: push = true; break;
        default: break;
        }
        break;
    case SDL_KEYDOWN: {
        const SDL_Keysym& sym = event.key.keysym;
        const DesktopKeyDown down = keys.key_down(pc_key(sym.scancode), held_keys(sym.mod), event.key.repeat != 0,
                                                  layout_letter(sym.sym, SDLK_a));
        if (down.switch_full_screen) switch_full_screen();
        for (KeyEvent key : down.events) queue.push(key);
        // A dead key taken as a control key (Ctrl with the Czech layout's
        // backslash key) would leave its accent pending in the input method,
        // to change or swallow the next key's text. Starting text input again
        // clears what the input method holds.
        if (keys.text_is_taken()) SDL_StartTextInput();
        break;
    }
    case SDL_KEYUP:
        keys.key_up();
        break;
    case SDL_TEXTINPUT:
        for (KeyEvent key : keys.text(std::string_view(event.text.text))) queue.push(key);
        break;
    default: break;
    }
}

void SdlHost::pump_keys(KeyboardQueue& queue) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) state_->handle(event, queue);
    state_->stop_audio_when_done();
}

void SdlHost::wait_event(KeyboardQueue& queue) {
    State& st = *state_;
    if (st.repaint || st.push) st.paint(nullptr);
    SDL_Event event;
    // While a beep sounds, wake now and then to stop the device after it.
    const int got = st.audio_running ? SDL_WaitEventTimeout(&event, 100) : SDL_WaitEvent(&event);
    if (got) st.handle(event, queue);
    pump_keys(queue);
}

TimeOfDay SdlHost::time_of_day() {
    return desktop_time(state_->options.fixed_clock, [] {
        using namespace std::chrono;
        const auto now = system_clock::now();
        const std::time_t seconds = system_clock::to_time_t(now);
        std::tm local{};
        localtime_r(&seconds, &local);
        const auto fraction = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
        return ClockReading{local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(fraction)};
    });
}

void SdlHost::beep() {
    State& st = *state_;
    if (!st.audio && !st.audio_failed) {
        SDL_AudioSpec want{};
        want.freq = tone_rate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
            st.audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        st.audio_failed = st.audio == 0;  // no sound card: the beep is silent
    }
    if (!st.audio) return;
    // Beeps faster than they sound would pile up; a PC speaker does not queue either.
    if (SDL_GetQueuedAudioSize(st.audio) > tone_rate / 2 * sizeof(Sint16)) return;
    const std::vector<std::int16_t> tone = beep_tone();
    SDL_QueueAudio(st.audio, tone.data(), static_cast<Uint32>(tone.size() * sizeof(Sint16)));
    SDL_PauseAudioDevice(st.audio, 0);
    st.audio_running = true;
}

void SdlHost::State::stop_audio_when_done() {
    if (audio_running && SDL_GetQueuedAudioSize(audio) == 0) {
        SDL_PauseAudioDevice(audio, 1);  // a running device costs CPU even in silence
        audio_running = false;
    }
}

bool SdlHost::console_attached() { return isatty(0) && isatty(1); }

void SdlHost::write_stdout(std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

void SdlHost::pause(int milliseconds) { SDL_Delay(static_cast<Uint32>(std::max(milliseconds, 0))); }

void SdlHost::restore_display() {
    // The desktop was there before the window; it is again once the window goes.
    if (state_->window) SDL_HideWindow(state_->window);
}

}  // namespace souradnice
