// souradnice: the drill in a window of its own.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "drill/drill.h"
#include "services/program.h"
#ifdef _WIN32
#include "hosts/win32_host.h"
using DesktopHost = souradnice::Win32Host;
#else
#include "platform/sdl_host.h"
using DesktopHost = souradnice::SdlHost;
#endif

namespace {

constexpr const char* usage =
    "Usage: souradnice [--fullscreen]\n"
    "A classroom drill on the Cartesian coordinate plane.\n"
    "\n"
    "  --fullscreen  start in full screen (Alt+Enter switches at any time)\n"
    "  --help        show this help and exit\n"
    "  --version     show the version and exit\n";

// A program started by a double click on Windows has no standard output.
void tell(std::FILE* stream, const std::string& text) {
#ifdef _WIN32
    souradnice::show_message(text, stream == stderr);
#else
    std::fputs(text.c_str(), stream);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    souradnice::DesktopOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            tell(stdout, usage);
            return 0;
        }
        if (arg == "--version") {
            tell(stdout, "souradnice " SOURADNICE_VERSION "\n");
            return 0;
        }
        if (arg == "--fullscreen") {
            options.fullscreen = true;
            continue;
        }
        tell(stderr, "souradnice: unknown option '" + std::string(arg) + "'\n" + usage);
        return 2;
    }
    // For timing the start-up only; not a setting of the drill.
    const char* report = std::getenv("SOURADNICE_REPORT_FIRST_FRAME");
    options.report_first_frame = report && std::strcmp(report, "1") == 0;

    try {
        DesktopHost host(options);
        souradnice::Services services(host);
        return souradnice::run_program(services, souradnice::run_drill);
    } catch (const souradnice::DisplayUnavailable& error) {
        tell(stderr, std::string("souradnice: ") + error.what() + "\n");
        return 1;
    }
}
