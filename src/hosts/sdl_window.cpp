// The desktop window on SDL2, for Linux and other POSIX desktops: only
// SDL's calls, under the desktop host (desktop_host.h), which decides.
//
// The host paints the window surface itself (no GL renderer of ours) and
// this shows the rows that changed. Keys come from the window: typed
// characters from SDL's text input in the user's layout, everything else
// from key-downs by physical position. The speaker is SDL audio. Full
// screen is the window manager's, or, with none to do it, the window made to
// cover the display; closing the window ends the program at once with
// status 0.
//
// It needs an X11 or Wayland desktop (or another display SDL can drive) and
// cannot: compose characters with Alt and keypad digits, tell a sound
// card's absence from silence (no audio device simply means no beep), or see
// keys while the window is not focused.
// Depends on SDL2 and the C library; on X11 also on the libX11 that SDL
// loads (sdl_x11.cpp).
#include "hosts/sdl_window.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "core/palette.h"
#include "hosts/desktop_host.h"
#include "hosts/desktop_keys.h"

namespace souradnice {

// The program's icon (data/cz.souradnice.Souradnice.svg), drawn at build
// time: R, G, B, A bytes, window_icon_size to a row.
extern const int window_icon_size;
extern const unsigned char window_icon_rgba[];

namespace {

HeldKeys held_keys(Uint16 mod) {
    return {.shift = (mod & KMOD_SHIFT) != 0,
            .ctrl = (mod & KMOD_CTRL) != 0,
            .left_alt = (mod & KMOD_LALT) != 0,
            .right_alt = (mod & KMOD_RALT) != 0,
            .mode_switch = (mod & KMOD_MODE) != 0,
            .num_lock = (mod & KMOD_NUM) != 0};
}

void set_icon(SDL_Window* window) {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<unsigned char*>(window_icon_rgba), window_icon_size, window_icon_size, 32,
        window_icon_size * 4, SDL_PIXELFORMAT_ABGR8888);  // R, G, B, A in memory
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

}  // namespace

SdlWindow::~SdlWindow() {
    if (audio_) SDL_CloseAudioDevice(audio_);
    if (scratch_) SDL_FreeSurface(scratch_);
    if (window_) SDL_DestroyWindow(window_);
    if (initialised_) SDL_Quit();
}

void SdlWindow::open(WindowEvents& events, bool full_screen) {
    events_ = &events;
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
    initialised_ = true;  // SDL_Quit undoes even a failed start
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        throw DisplayUnavailable("no display to open a window on", SDL_GetError());
    const std::string_view driver = SDL_GetCurrentVideoDriver();
    if (!driver_chosen && (driver == "offscreen" || driver == "dummy"))
        throw DisplayUnavailable("no display to open a window on");
    // The host scales the picture into the window surface, which X shows
    // as it is: SDL need not put a GL renderer (with its 100 MB) behind it.
    // Elsewhere (Wayland) SDL shows the surface through a renderer of its own.
    if (driver == "x11") SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);

    SDL_Rect usable{0, 0, 0, 0};
    SDL_GetDisplayUsableBounds(0, &usable);
    // SDL sizes the inside; 40 pixels leave room for a title bar.
    const Size size = first_window_size({usable.w, usable.h}, {0, 40});
    // Full screen comes after the window, once it is known who can make it.
    window_ = SDL_CreateWindow("Souřadnice", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                               size.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    // On a throw, the destructor closes what was opened.
    if (!window_ || !SDL_GetWindowSurface(window_)) throw DisplayUnavailable("cannot open a window", SDL_GetError());
    SDL_SetWindowMinimumSize(window_, smallest_window.width, smallest_window.height);
    set_icon(window_);
    // Only keys matter; the mouse must not wake the waiting program.
    for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL, SDL_FINGERDOWN,
                        SDL_FINGERUP, SDL_FINGERMOTION})
        SDL_EventState(type, SDL_IGNORE);
    SDL_StartTextInput();
    if (full_screen) switch_full_screen();
}

WindowSurface SdlWindow::surface() {
    WindowSurface out;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);  // made again after a resize
    if (!surface) return out;
    SDL_Surface* target = surface;
    if (surface->format->BytesPerPixel != 4) {
        if (!scratch_ || scratch_->w != surface->w || scratch_->h != surface->h) {
            if (scratch_) SDL_FreeSurface(scratch_);
            scratch_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_ARGB8888);
            if (!scratch_) return out;
            out.fresh = true;
        }
        target = scratch_;
    }
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return out;
    locked_ = target;
    for (Color c = 0; c < 16; ++c) {
        const Rgb rgb = palette_rgb(c);
        out.colours[c] = SDL_MapRGB(target->format, rgb.r, rgb.g, rgb.b);
    }
    out.fresh = out.fresh || resized_ || surface->format->format != format_;
    format_ = surface->format->format;
    resized_ = false;
    out.pixels = {static_cast<std::uint32_t*>(target->pixels), target->pitch / 4, {target->w, target->h}};
    return out;
}

void SdlWindow::show(std::span<const Rect> changed) {
    if (locked_ && SDL_MUSTLOCK(locked_)) SDL_UnlockSurface(locked_);
    const bool copied = locked_ == scratch_ && scratch_;
    locked_ = nullptr;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    std::vector<SDL_Rect> rects;
    for (const Rect& r : changed) rects.push_back({r.x, r.y, r.width, r.height});
    if (copied)
        for (SDL_Rect& r : rects) SDL_BlitSurface(scratch_, &r, surface, &r);
    if (push_) {
        SDL_UpdateWindowSurface(window_);
        push_ = false;
    } else if (!rects.empty()) {
        SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
    }
}

// Full screen by the window manager; without one, the window is made to cover
// the display by hand, so that SDL's idea of its size stays the real one.
void SdlWindow::switch_full_screen() {
    push_ = true;
    if (covering_) {
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
        covering_ = false;
    } else if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) {
        SDL_SetWindowFullscreen(window_, 0);
    } else if (window_manager_runs(window_)) {
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_Rect display;
        if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &display) != 0) return;
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, display.x, display.y);
        SDL_SetWindowSize(window_, display.w, display.h);
        covering_ = true;
    }
}

void SdlWindow::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT: events_->close_requested(); break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: events_->close_requested(); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: resized_ = push_ = true; break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED: push_ = true; break;
        default: break;
        }
        break;
    case SDL_KEYDOWN: {
        const SDL_Keysym& sym = event.key.keysym;
        // A dead key taken as a control key (Ctrl with the Czech layout's
        // backslash key) would leave its accent pending in the input method,
        // to change or swallow the next key's text. Starting text input again
        // clears what the input method holds.
        if (events_->key_down({pc_key_from_usb_usage(sym.scancode), held_keys(sym.mod), event.key.repeat != 0,
                               layout_letter(sym.sym, SDLK_a)}))
            SDL_StartTextInput();
        break;
    }
    case SDL_KEYUP: events_->key_up(); break;
    case SDL_TEXTINPUT: events_->text(event.text.text); break;
    default: break;
    }
}

void SdlWindow::catch_up() {
    if (resized_) events_->repaint();
    else if (push_) show({});
}

void SdlWindow::poll() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
}

void SdlWindow::wait(std::optional<std::chrono::milliseconds> timeout) {
    catch_up();  // before the wait: a resize's picture must not wait for a key
    SDL_Event event;
    const int got = timeout ? SDL_WaitEventTimeout(&event, static_cast<int>(timeout->count())) : SDL_WaitEvent(&event);
    if (got) handle(event);
    poll();
}

void SdlWindow::hide() {
    if (window_) SDL_HideWindow(window_);
}

bool SdlWindow::play(std::span<const std::int16_t> samples) {
    if (!audio_) {
        SDL_AudioSpec want{};
        want.freq = tone_rate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (!audio_) return false;
    }
    SDL_QueueAudio(audio_, samples.data(), static_cast<Uint32>(samples.size_bytes()));
    SDL_PauseAudioDevice(audio_, 0);
    return true;
}

std::size_t SdlWindow::samples_queued() { return audio_ ? SDL_GetQueuedAudioSize(audio_) / sizeof(std::int16_t) : 0; }

// Paused, not closed: a paused device costs nothing, and opens no faster.
void SdlWindow::stop_sound() {
    if (audio_) SDL_PauseAudioDevice(audio_, 1);
}

WindowBackend::ClockReading SdlWindow::local_time() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 1'000'000)};
}

bool SdlWindow::console_attached() { return isatty(0) && isatty(1); }

void SdlWindow::write_stdout(std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

void SdlWindow::write_stderr(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stderr); }

void SdlWindow::sleep(int milliseconds) { SDL_Delay(static_cast<Uint32>(milliseconds)); }

}  // namespace souradnice
