// souradnice: the drill in a window of its own.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "pass/pass.h"
#include "core/escape.h"
#include "drill/drill.h"
#include "hosts/desktop_host.h"
#include "platform/messages.h"
#include "services/program.h"
#ifdef _WIN32
#include "hosts/win32_window.h"
using Window = souradnice::Win32Window;
#else
#include "hosts/sdl_window.h"
using Window = souradnice::SdlWindow;
#endif

namespace {

// Reads the command line into DesktopOptions, then opens a window and runs the drill in it.
// Arguments are taken left to right, and the first --help, --version or mistake ends the program
// before a window exists. Answers and errors both leave through tell. The exit status is 0 for
// help and version, 2 for a refused command line, 1 when no display can be had, and otherwise what
// run_program returns.
const char* usage(const souradnice::Messages& messages) {
    return messages.translate("Usage: souradnice [--fullscreen] [--clock HH:MM:SS.CC]\n"
             "A classroom drill on the Cartesian coordinate plane.\n"
             "\n"
             "  --fullscreen        start in full screen (Alt+Enter switches at any time)\n"
             "  --clock HH:MM:SS.CC a class code: every pupil started with the same code\n"
             "                      gets the same points in the reading exercise\n"
             "  --help              show this help and exit\n"
             "  --version           show the version and exit\n");
}

// A translated message with its %s filled in; the value came from outside,
// so it is shown escaped and the message stays one line.
std::string format(const char* message, std::string_view value) {
    return souradnice::fill(message, {souradnice::escape_controls(value)});
}

// A program started by a double click on Windows has no standard output.
void tell(std::FILE* stream, const std::string& text) {
#ifdef _WIN32
    // Nothing is written to the stream here: it only tells show_message whether the text is an
    // error.
    souradnice::show_message(text, stream == stderr);
#else
    std::fputs(text.c_str(), stream);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    const auto messages = souradnice::Messages::start(argv[0], souradnice::built_in_catalogues());
    souradnice::DesktopOptions options;
    bool fullscreen_given = false;
    bool clock_given = false;
    // Every option counts once: a second one is refused, not silently kept.
    auto given_twice = [&messages](std::string_view option) {
        // The status is handed back rather than exited with, so that main can return the call's
        // result directly.
        tell(stderr, format(messages.translate("souradnice: %s given twice\n"), option));
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            tell(stdout, usage(messages));
            return 0;
        }
        if (arg == "--version") {
            tell(stdout, "souradnice " SOURADNICE_VERSION "\n");
            return 0;
        }
        if (arg == "--fullscreen") {
            if (fullscreen_given) return given_twice(arg);
            fullscreen_given = true;
            options.fullscreen = true;
            continue;
        }
        if (arg == "--clock") {
            if (clock_given) return given_twice(arg);
            clock_given = true;
            // The value is consumed here, so the loop does not read it again as an option: in
            // "--clock --fullscreen" the second word is the code. As the last argument --clock
            // gets an empty text, and argv is not read past its end.
            const char* value = i + 1 < argc ? argv[++i] : "";
            options.fixed_clock = souradnice::parse_class_code(value);
            if (!options.fixed_clock) {
                tell(stderr, format(messages.translate("souradnice: --clock wants a class code "
                                                       "HH:MM:SS.CC, e.g. 08:15:30.25, not '%s'\n"),
                                    value));
                return 2;
            }
            continue;
        }
        tell(stderr, format(messages.translate("souradnice: unknown option '%s'\n"), argv[i]));
        return 2;
    }
    // For timing the start-up only; not a setting of the drill.
    const char* report = std::getenv("SOURADNICE_REPORT_FIRST_FRAME");
    // Only the exact text "1" turns this on. The null test has to come first, because strcmp
    // cannot take the null of an unset variable.
    options.report_first_frame = report && std::strcmp(report, "1") == 0;

    try {
        // Each object is built on the one before it, so the order is fixed, and they are destroyed
        // in reverse, the window last.
        Window window;
        souradnice::DesktopHost host(window, options);
        souradnice::Services services(host);
        return souradnice::run_program(services, souradnice::run_drill);
    } catch (const souradnice::DisplayUnavailable& error) {
        // The reason is translated, the detail is shown as it came: a detail "no device" becomes "
        // (no device)", an empty one adds no brackets.
        const std::string detail = error.detail.empty() ? "" : " (" + error.detail + ")";
        tell(stderr, "souradnice: " + souradnice::escape_controls(messages.translate(error.reason) + detail) + "\n");
        return 1;
    }
}
