// What the SDL window needs of X11 beyond SDL: Xlib's calls, looked up in
// the libX11 that SDL has loaded, so that the program needs no libX11 of
// its own.
#include <SDL_syswm.h>

#include <cstdlib>

#include "hosts/sdl_window.h"

namespace souradnice {
namespace {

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

}  // namespace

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

}  // namespace souradnice
