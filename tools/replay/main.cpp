// souradnice-replay: runs the drill on the script host with keys typed ahead,
// then dumps the screen it stopped on. For pictures and whole-program tests.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "pass/pass.h"
#include "headless/key_script.h"
#include "headless/run_to_end.h"
#include "core/escape.h"
#include "core/glyphs.h"
#include "drill/drill.h"
#include "hosts/script_host.h"
#include "png_writer.h"
#include "services/program.h"
#include "tools/files/output_file.h"

namespace {

using namespace souradnice;

constexpr const char* usage =
    "Usage: souradnice-replay [--time HH:MM:SS.CC] [--png FILE] [--raw FILE]\n"
    "                         [--keys-file FILE | KEYS]\n"
    "       souradnice-replay --glyphs FILE\n"
    "Runs the drill with KEYS typed ahead and stops when it ends or waits for a\n"
    "key that is not there; then writes the screen of that moment.\n"
    "\n"
    "  KEYS              text, each character the key that types it; braces name\n"
    "                    other keys: {Enter} {Esc} {Up} {F1} {Ctrl+C} {Alt+X} ...;\n"
    "                    {{ and }} are the braces themselves\n"
    "  --keys-file FILE  the keys from a file (UTF-8, at most 1 MiB; line breaks\n"
    "                    are not keys)\n"
    "  --time T          the time of day the clock shows (default 12:00:00.00)\n"
    "  --png FILE        the screen as a 640x350 PNG\n"
    "  --raw FILE        the screen as 224000 bytes, one colour index per pixel\n"
    "  --glyphs FILE     write the 8x14 glyph set (3584 bytes) and exit\n"
    "  --                the next argument is KEYS even if it starts with --\n";

// An unset optional means the option was not given; an empty argument still counts as given. The
// time has a default instead, so parse_options tracks separately whether it was set.
struct Options {
    TimeOfDay time{12, 0, 0, 0};
    std::optional<std::string> png;
    std::optional<std::string> raw;
    std::optional<std::string> keys_file;
    std::optional<std::string> keys;
    std::optional<std::string> glyphs;
};

// Carries the one line the user gets for a bad command line, keys file or key script. Only
// replay() catches it, so it must be thrown from within the try block there.
struct UsageError {
    std::string message;
};

TimeOfDay parse_time(std::string_view text) {
    const std::optional<TimeOfDay> time = parse_class_code(text);
    if (!time)
        throw UsageError{"--time wants HH:MM:SS.CC, e.g. 08:15:30.25, not '" + std::string(text) +
                         "'"};
    return *time;
}

Options parse_options(int argc, char** argv) {
    Options options;
    bool any_run_option = false;
    bool time_given = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Moves i onto the value, so the loop's own step then passes over it. The value is taken
        // whatever it looks like: "--png --raw" names a file "--raw".
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw UsageError{std::string(arg) + " needs a value"};
            return argv[++i];
        };
        // Every option counts once: a second one is refused, not silently kept.
        auto set_once = [&](std::optional<std::string>& slot) {
            // Checked before value() is called, so a repeated option at the very end is reported
            // as given twice, not as lacking a value.
            if (slot) throw UsageError{std::string(arg) + " given twice"};
            slot = value();
        };
        // A single dash does not make an option: "-5" is KEYS. After "--" just one argument is
        // taken as KEYS, and those behind it are read as options again.
        if (arg == "--" || !arg.starts_with("--")) {
            if (arg == "--") {
                if (i + 1 >= argc) throw UsageError{"-- needs KEYS after it"};
                ++i;
            }
            if (options.keys) throw UsageError{"more than one KEYS argument"};
            // argv[i], not arg: after "--" the index has moved on while arg still holds the
            // dashes.
            options.keys = argv[i];
            any_run_option = true;
        } else if (arg == "--time") {
            if (time_given) throw UsageError{"--time given twice"};
            time_given = true;
            options.time = parse_time(value());
            any_run_option = true;
        } else if (arg == "--png") {
            set_once(options.png);
            any_run_option = true;
        } else if (arg == "--raw") {
            set_once(options.raw);
            any_run_option = true;
        } else if (arg == "--keys-file") {
            set_once(options.keys_file);
            any_run_option = true;
        } else if (arg == "--glyphs") {
            set_once(options.glyphs);
        } else {
            throw UsageError{"unknown option " + std::string(arg)};
        }
    }
    // These two wait until the loop is over, so the order of the arguments makes no difference.
    if (options.keys && options.keys_file) throw UsageError{"give --keys-file or KEYS, not both"};
    if (options.glyphs && any_run_option) throw UsageError{"--glyphs stands alone"};
    return options;
}

// A keys file is read whole before the drill starts; this bounds what that
// costs. A million keys take the drill about a second.
constexpr std::size_t max_keys_file = 1024 * 1024;

// Any input that cannot be read (missing, a folder, a read error, too big,
// endless like /dev/zero) is a usage error: one line and status 2, never an
// exception nobody catches.
std::string read_keys_file(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw UsageError{path + ": " + std::strerror(errno)};
    const UsageError too_big{path + ": a keys file may hold at most " +
                             std::to_string(max_keys_file) + " bytes"};
    // A regular file that is too big is refused before a byte is read. For a pipe or a device the
    // size tells nothing, so the loop below keeps its own bound.
    struct stat info {};
    if (::fstat(::fileno(file), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uintmax_t>(info.st_size) > max_keys_file) {
        std::fclose(file);
        throw too_big;
    }
    std::string text;
    char buffer[4096];
    std::size_t got = 0;
    // At exactly 1 MiB the loop reads once more: that read tells a file that just fits from one
    // that goes on. The text passes the limit by one buffer at most, even on endless input.
    while (text.size() <= max_keys_file && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    // errno is saved before fclose, which may change it. A folder can open without error on Linux
    // and fail only at the first read, so it is caught here.
    const int read_error = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (read_error != 0) throw UsageError{path + ": " + std::strerror(read_error)};
    // The limit counts the bytes as read, line breaks included, since they are dropped only
    // afterwards.
    if (text.size() > max_keys_file) throw too_big;
    // Line breaks only lay the keys out; {Enter} is the Enter key.
    std::erase_if(text, [](char c) { return c == '\n' || c == '\r'; });
    return text;
}

// The message may quote an argument or a path, so its control characters are escaped to keep the
// complaint on one line.
void complain(std::string_view message) {
    std::fprintf(stderr, "souradnice-replay: %s\n", escape_controls(message).c_str());
}

// The glyphs follow each other in the order of the set, with no header or padding: 256 glyphs of
// 14 bytes make the 3584 bytes the usage text promises.
std::string write_glyphs(const std::string& path) {
    std::string bytes;
    for (const Glyph& glyph : glyph_set)
        bytes.append(reinterpret_cast<const char*>(glyph.data()), glyph.size());
    return tools::write_whole_file(path, bytes);
}

// Returns 2 for a usage error and 1 for a file that could not be written, otherwise the status the
// run ended with. The arguments and the whole key script are checked before the drill starts, so a
// mistake in them runs nothing and writes no file.
int replay(int argc, char** argv) {
    Options options;
    std::vector<KeyEvent> keys;
    try {
        // Looked for ahead of the real parsing, so --help wins even beside a wrong option. The
        // search stops at "--", which lets "-- --help" be typed as keys.
        for (int i = 1; i < argc; ++i) {
            if (std::string_view(argv[i]) == "--help") {
                std::fputs(usage, stdout);
                return 0;
            }
            if (std::string_view(argv[i]) == "--") break;
        }
        options = parse_options(argc, argv);
        if (options.glyphs) {
            const std::string error = write_glyphs(*options.glyphs);
            if (!error.empty()) {
                complain(error);
                return 1;
            }
            return 0;
        }
        // With neither KEYS nor a keys file the script is empty, and the screen written is that of
        // the first wait for a key.
        const std::string text =
            options.keys_file ? read_keys_file(*options.keys_file) : options.keys.value_or("");
        KeyScript script = parse_key_script(text);
        if (!script.ok()) throw UsageError{script.error};
        keys = std::move(script.keys);
    } catch (const UsageError& error) {
        complain(error.message);
        return 2;
    }

    // The services are built on the host, so it is declared first and destroyed last.
    ScriptHost host(std::move(keys), options.time);
    host.set_console(false);  // a replay's output is never the console
    Services services(host);
    const RunEnd end = run_to_end_of_keys(services);
    const int status = end.status;
    const std::string ended = end.ended ? "exit " + std::to_string(status) : "waiting for a key";

    const std::string& out = host.standard_output();
    std::fwrite(out.data(), 1, out.size(), stdout);
    // The output files are written past stdio's buffer. Without this flush, "--raw /dev/stdout"
    // into a pipe could put the pixels ahead of the drill's own output.
    std::fflush(stdout);

    int result = status;
    // A failed write turns the result into 1 whatever the drill's status was, but does not end the
    // replay: the PNG is still tried after a failed raw dump, and each failure gets its own line.
    auto report = [&](const std::string& error) {
        if (error.empty()) return;
        complain(error);
        result = 1;
    };
    if (options.raw) {
        // The size is passed on as a byte count, one byte per pixel: 640 x 350 = 224000.
        const auto pixels = services.screen.pixels();
        report(tools::write_whole_file(
            *options.raw, {reinterpret_cast<const char*>(pixels.data()), pixels.size()}));
    }
    if (options.png) report(write_png(*options.png, services.screen));

    // Goes to standard error, so that standard output keeps the drill's own text apart from this
    // summary.
    std::fprintf(stderr, "beeps: %d\nended: %s\n", host.beeps(), ended.c_str());
    return result;
}

}  // namespace

// The catch stands outside replay() so that the keys, the host and the screen are already released
// when complain() needs memory for its text. The unwinding also removes the temporary file of an
// unfinished output.
int main(int argc, char** argv) {
    // Whatever runs out of memory ends with one line, not an abort.
    try {
        return replay(argc, argv);
    } catch (const std::bad_alloc&) {
        complain("out of memory");
        return 1;
    }
}
