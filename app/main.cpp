// souradnice: the drill in a window of its own.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "drill/drill.h"
#include "hosts/sdl_host.h"
#include "services/program.h"

namespace {

constexpr const char* usage =
    "Usage: souradnice [--fullscreen]\n"
    "A classroom drill on the Cartesian coordinate plane.\n"
    "\n"
    "  --fullscreen  start in full screen (Alt+Enter switches at any time)\n"
    "  --help        show this help and exit\n"
    "  --version     show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
    souradnice::DesktopOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::puts("souradnice " SOURADNICE_VERSION);
            return 0;
        }
        if (arg == "--fullscreen") {
            options.fullscreen = true;
            continue;
        }
        std::fprintf(stderr, "souradnice: unknown option '%s'\n%s", argv[i], usage);
        return 2;
    }
    // For timing the start-up only; not a setting of the drill.
    const char* report = std::getenv("SOURADNICE_REPORT_FIRST_FRAME");
    options.report_first_frame = report && std::strcmp(report, "1") == 0;

    try {
        souradnice::SdlHost host(options);
        souradnice::Services services(host);
        return souradnice::run_program(services, souradnice::run_drill);
    } catch (const souradnice::DisplayUnavailable& error) {
        std::fprintf(stderr, "souradnice: %s\n", error.what());
        return 1;
    }
}
