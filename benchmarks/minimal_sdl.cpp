// The least an SDL2 program can do: a 1280x960 window shown once, then waiting
// for the window to close; with a renderer (as SDL's own examples draw), or
// with --surface through the window surface alone, no GL behind it.
// desktop_idle.sh sets the desktop program beside both.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

int main(int argc, char** argv) {
    const bool surface_only = argc > 1 && std::strcmp(argv[1], "--surface") == 0;
    if (surface_only) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "minimal_sdl: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          1280, 960, SDL_WINDOW_RESIZABLE);
    SDL_Renderer* renderer = window && !surface_only ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    SDL_Surface* surface = window && surface_only ? SDL_GetWindowSurface(window) : nullptr;
    if (!renderer && !surface) {
        std::fprintf(stderr, "minimal_sdl: %s\n", SDL_GetError());
        return 1;
    }
    if (renderer) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
    } else {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        SDL_UpdateWindowSurface(window);
    }
    const char* report = std::getenv("SOURADNICE_REPORT_FIRST_FRAME");
    if (report && std::strcmp(report, "1") == 0) {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        std::fprintf(stderr, "first frame at %lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
    }
    SDL_Event event;
    while (SDL_WaitEvent(&event) && event.type != SDL_QUIT) {
    }
    if (renderer) SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
