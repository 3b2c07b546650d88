// souradnice: the drill in a window of its own.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/escape.h"
#include "drill/drill.h"
#include "platform/time_of_day.h"
#include "services/program.h"
#ifdef _WIN32
#include "hosts/win32_host.h"
using DesktopHost = souradnice::Win32Host;
#else
#include "hosts/sdl_host.h"
using DesktopHost = souradnice::SdlHost;
#endif

// The command line's texts in the user's language, through gettext as in
// Debian's own programs; a toolchain without libintl keeps them in English.
#if __has_include(<libintl.h>)
#include <libintl.h>
#define SOURADNICE_GETTEXT 1
#define _(text) gettext(text)
#else
#define _(text) (text)
#endif

namespace {

const char* usage() {
    return _("Usage: souradnice [--fullscreen] [--clock HH:MM:SS.CC]\n"
             "A classroom drill on the Cartesian coordinate plane.\n"
             "\n"
             "  --fullscreen        start in full screen (Alt+Enter switches at any time)\n"
             "  --clock HH:MM:SS.CC a class code: every pupil started with the same code\n"
             "                      gets the same points in the reading exercise\n"
             "  --help              show this help and exit\n"
             "  --version           show the version and exit\n");
}

// Only the messages follow the user's locale: numbers typed in the drill are
// read with a decimal point whatever the language.
void start_translations() {
#ifdef SOURADNICE_GETTEXT
    std::setlocale(LC_MESSAGES, "");
    const char* dir = std::getenv("SOURADNICE_LOCALEDIR");  // a build tree's catalogue
    bindtextdomain("souradnice", dir && *dir ? dir : SOURADNICE_LOCALEDIR);
    bind_textdomain_codeset("souradnice", "UTF-8");
    textdomain("souradnice");
#endif
}

// One %s of a translated message filled in; the value came from outside, so
// it is shown escaped and the message stays one line.
std::string format(const char* message, std::string_view value) {
    std::string text = message;
    if (const auto at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, souradnice::escape_controls(value));
    return text;
}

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
    start_translations();
    souradnice::DesktopOptions options;
    bool fullscreen_given = false;
    bool clock_given = false;
    // Every option counts once: a second one is refused, not silently kept.
    auto given_twice = [](std::string_view option) {
        tell(stderr, format(_("souradnice: %s given twice\n"), option));
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            tell(stdout, usage());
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
            const char* value = i + 1 < argc ? argv[++i] : "";
            options.fixed_clock = souradnice::parse_class_code(value);
            if (!options.fixed_clock) {
                tell(stderr, format(_("souradnice: --clock wants a class code HH:MM:SS.CC, e.g. "
                                      "08:15:30.25, not '%s'\n"),
                                    value));
                return 2;
            }
            continue;
        }
        tell(stderr, format(_("souradnice: unknown option '%s'\n"), argv[i]));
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
        tell(stderr, "souradnice: " + souradnice::escape_controls(error.what()) + "\n");
        return 1;
    }
}
