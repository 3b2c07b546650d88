// souradnice-server: serves the page (the folder scripts/web builds) to a
// classroom, and says where the pupils find it.
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

#include "core/escape.h"
#include "platform/messages.h"
#include "results/sqlite_store.h"
#include "server/http_server.h"
#include "server/listener.h"
#include "teacher/class_routes.h"

namespace {

using namespace souradnice::server;
using souradnice::fill;
using souradnice::Messages;

// Turns the command line into Arguments, then serves the page until SIGINT or SIGTERM. parse
// settles the options, the defaults and where the PIN comes from; serve then checks the address,
// the port and the site folder, takes the port, opens the results store and starts the Server, in
// that order. A refusal thrown as UsageError reaches main, which prints one line and returns 2;
// other exceptions that reach main give 1. After the announcement the main thread only waits for a
// signal.
std::string usage(const Messages& messages, const std::string& installed_site) {
    return fill(messages.translate(
           "Usage: souradnice-server [--listen ADDRESS] [--port PORT] [--timeout SECONDS]\n"
           "                         [--per-client N] [--pin-file FILE] [--name NAME]...\n"
           "                         [--data FOLDER] [--log-requests] [SITE]\n"
           "Serves the Souřadnice page in the folder SITE to a classroom (without SITE:\n"
           "the page installed with the program, in\n"
           "  %s).\n"
           "\n"
           "  --listen ADDRESS   where to serve: 127.0.0.1 (the default) this computer only,\n"
           "                     0.0.0.0 every IPv4 network of this computer, :: every\n"
           "                     network (IPv6 too), or one address of this computer\n"
           "  --port PORT        the port (default 8000; 0 picks a free one)\n"
           "  --timeout SECONDS  close a connection idle that long, or whose request is\n"
           "                     not whole that long after it began (default 10)\n"
           "  --per-client N     connections at once from one address (default 16)\n"
           "  --pin-file FILE    the PIN of the teacher's page /ucitel for her other\n"
           "                     devices, 4 to 12 digits, from the file's first line\n"
           "                     (or from $SOURADNICE_PIN; default: a new one, which\n"
           "                     the teacher's page shows; --pin PIN works too, but\n"
           "                     every user of this computer sees it in ps)\n"
           "  --name NAME        a name of this computer the pupils' computers use\n"
           "                     (\"ucebna.skola.cz\"): the pupils' and the teacher's\n"
           "                     routes answer for it and for this computer's addresses\n"
           "  --data FOLDER      where the class's results are kept (default\n"
           "                     $XDG_DATA_HOME/souradnice or ~/.local/share/souradnice)\n"
           "  --log-requests     a line in the log for every request (without it: one\n"
           "                     for each refusal or error, and a summary a minute)\n"
           "  --help             show this help and exit\n"
           "  --version          show the version and exit\n"), {installed_site});
}

// The page the package installs beside the program (share/souradnice/site
// next to its bin folder), found from where the program itself is.
std::string installed_site(const char* program) {
    // The link names the running binary itself, however it was started. Where it cannot be read,
    // argv[0] made absolute against the working directory stands in. Both calls report through the
    // error code instead of throwing.
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) self = std::filesystem::absolute(program ? program : "", error);
    // Normalising works on the text alone, so the folder need not exist: from /usr/bin, a relative
    // part ../share/x gives /usr/share/x. parse checks that the folder is there.
    return (self.parent_path() / SOURADNICE_SITE_FROM_BINDIR).lexically_normal().string();
}

// A command line that cannot be served: one line, status 2.
struct UsageError {
    // main prints this as it stands, so whoever throws translates it and escapes outside text
    // first.
    std::string message;
};

// The settings as parse leaves them, with the defaults for what was not given. The address and
// port stay text here, because serve parses them; the two counts are already checked against their
// ranges.
struct Arguments {
    std::string listen = "127.0.0.1";
    std::string port = "8000";
    unsigned timeout = 10;
    unsigned per_client = 16;
    // Filled from --pin, from the PIN file or from the environment. If it is still empty after
    // parse, serve makes a new PIN.
    std::optional<std::string> pin;
    bool pin_seen = false;  // on the command line, where ps shows it
    std::optional<std::string> pin_file;
    std::vector<std::string> names;
    // Empty means the default data folder, which serve looks up only then.
    std::optional<std::string> data;
    bool log_requests = false;
    std::string site;
};

// Accepts plain decimal digits with a value from low to high, both included, and throws UsageError
// otherwise. With the timeout's range of 1 to 3600, "10" and "0010" give 10, while "0", "3601",
// "+5" and an empty text are refused.
unsigned parse_count(const Messages& messages, std::string_view option, std::string_view text, unsigned low, unsigned high) {
    unsigned value = 0;
    // Nine digits make at most 999,999,999, which fits in a 32-bit unsigned, so the sum below
    // cannot overflow.
    bool digits = !text.empty() && text.size() <= 9;
    for (const char c : text) {
        if (c < '0' || c > '9') digits = false;
        // Once a character is refused the value stops growing, which also keeps a text of ten or
        // more digits from being added up at all.
        if (digits) value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (!digits || value < low || value > high) {
        throw UsageError{fill(messages.translate("%s %s: not a whole number from %s to %s"),
                              {option, souradnice::escape_controls(text), std::to_string(low),
                               std::to_string(high)})};
    }
    return value;
}

// Nothing when --help or --version answered.
std::optional<Arguments> parse(const Messages& messages, int argc, char** argv) {
    Arguments arguments;
    // Each option is kept with a space on both sides, so that one name is not found inside
    // another: after --pin-file this holds " --pin-file ", in which " --pin " does not occur.
    std::string seen;
    // A flag of its own, because an empty argument is also a site given and must not bring in the
    // installed page.
    bool have_site = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Answered as soon as it is reached: a mistake further left is reported instead, and
        // anything further right is not looked at.
        if (argument == "--help") {
            std::fputs(usage(messages, installed_site(argv[0])).c_str(), stdout);
            return std::nullopt;
        }
        if (argument == "--version") {
            std::puts("souradnice-server " SOURADNICE_VERSION);
            return std::nullopt;
        }
        if (argument == "--log-requests") {
            arguments.log_requests = true;
            continue;
        }
        if (argument == "--listen" || argument == "--port" || argument == "--timeout" ||
            argument == "--per-client" || argument == "--pin" || argument == "--pin-file" ||
            argument == "--data" || argument == "--name") {
            // Only --name may come several times, since its values add up; for the others a second
            // value would replace the first.
            if (argument != "--name" && seen.find(" " + std::string(argument) + " ") != std::string::npos) {
                throw UsageError{fill(messages.translate("%s given twice"), {argument})};
            }
            seen += " " + std::string(argument) + " ";
            // The next argument is the value whatever it looks like: "--port --data" takes
            // "--data" as the port's text, which serve then parses.
            if (i + 1 >= argc) throw UsageError{fill(messages.translate("%s needs a value"), {argument})};
            const std::string_view value = argv[++i];
            if (argument == "--listen") arguments.listen = value;
            if (argument == "--port") arguments.port = value;
            if (argument == "--timeout") arguments.timeout = parse_count(messages, argument, value, 1, 3600);
            if (argument == "--per-client") arguments.per_client = parse_count(messages, argument, value, 1, 10000);
            // The PIN is not echoed: a refusal says only what is wrong with it.
            if (argument == "--pin" && !souradnice::teacher::valid_pin(value))
                throw UsageError{messages.translate("--pin: not 4 to 12 digits")};
            if (argument == "--pin") arguments.pin = value;
            if (argument == "--pin") arguments.pin_seen = true;
            if (argument == "--pin-file") arguments.pin_file = value;
            // host_of serves only as a test here; the name is stored as it was typed.
            if (argument == "--name" && souradnice::teacher::host_of(value).empty())
                throw UsageError{fill(messages.translate("--name %s: not a computer's name or address"),
                                      {souradnice::escape_controls(value)})};
            if (argument == "--name") arguments.names.emplace_back(value);
            if (argument == "--data") arguments.data = value;
            continue;
        }
        // A lone "-" passes as a site folder. Options take their value as a separate argument, so
        // "--port=80" ends here as an unknown option.
        if (argument.starts_with("-") && argument != "-") {
            throw UsageError{fill(messages.translate("unknown option %s (--help lists them)"),
                                  {souradnice::escape_controls(argument)})};
        }
        if (have_site) {
            throw UsageError{fill(messages.translate("one site folder only, not also %s"),
                                  {souradnice::escape_controls(argument)})};
        }
        arguments.site = argument;
        have_site = true;
    }
    // Only the default folder is checked here, so that the message can ask for a SITE; a folder
    // given by hand is checked in serve. With the error code, a path that cannot be examined
    // counts as no folder instead of throwing.
    if (!have_site) {
        arguments.site = installed_site(argv[0]);
        std::error_code error;
        if (!std::filesystem::is_directory(arguments.site, error)) {
            throw UsageError{fill(messages.translate("no page installed at %s: which folder to serve? "
                                                     "(souradnice-server [options] SITE)"),
                                  {souradnice::escape_controls(arguments.site)})};
        }
    }
    if (arguments.pin && arguments.pin_file) throw UsageError{messages.translate("--pin or --pin-file, not both")};
    if (arguments.pin_file) {
        std::ifstream file(*arguments.pin_file);
        std::string line;
        // An empty file has no first line to read and is refused here too; a file whose first line
        // is blank goes on to the PIN check.
        if (!file || !std::getline(file, line))
            throw UsageError{fill(messages.translate("--pin-file %s: cannot read it"),
                                  {souradnice::escape_controls(*arguments.pin_file)})};
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        // Trailing blanks and the carriage return of a Windows line ending are gone by now, so
        // "4821 \r" is checked as "4821"; leading blanks stay. The refusal names the file and does
        // not echo the line.
        if (!souradnice::teacher::valid_pin(line))
            throw UsageError{fill(messages.translate("--pin-file %s: its first line is not 4 to 12 digits"),
                                  {souradnice::escape_controls(*arguments.pin_file)})};
        arguments.pin = line;
    } else if (!arguments.pin) {
        // The environment is asked only when neither option gave a PIN, so an option overrides it
        // without a conflict. A variable that is set but empty still counts as given and is
        // checked.
        if (const char* from_environment = std::getenv("SOURADNICE_PIN")) {
            if (!souradnice::teacher::valid_pin(from_environment))
                throw UsageError{messages.translate("SOURADNICE_PIN: not 4 to 12 digits")};
            arguments.pin = from_environment;
        }
    }
    return arguments;
}

// Each connection is a descriptor: a class's worth needs more than the
// usual soft limit of 1,024, which the hard limit allows to raise.
void raise_open_file_limit() {
    // The soft limit is raised to the hard one, which needs no special rights: 1,024 with a hard
    // limit of 4,096 becomes 4,096. A failure is not reported, and the server goes on with the
    // limit it has.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
}

// Returns the exit status once a signal has stopped the server, or earlier when the port or the
// store cannot be had. Values that parse passed on unchecked are refused here by UsageError.
int serve(const Messages& messages, const Arguments& arguments) {
    const auto echoed = [](std::string_view text) { return souradnice::escape_controls(text); };
    ListenAddress address;
    std::uint16_t port = 0;
    try {
        address = parse_listen_address(arguments.listen);
    } catch (const BadArgument& error) {
        throw UsageError{"--listen " + echoed(arguments.listen) + ": " + messages.translate(error.what())};
    }
    try {
        port = parse_port(arguments.port);
    } catch (const BadArgument& error) {
        throw UsageError{"--port " + echoed(arguments.port) + ": " + messages.translate(error.what())};
    }
    std::optional<StaticSite> site;
    try {
        // Built inside the try but needed after it, hence the optional. From here on the folder is
        // taken from site->root(), not from the argument.
        site.emplace(arguments.site);
    } catch (const std::exception&) {
        throw UsageError{fill(messages.translate("%s: no such folder"), {echoed(arguments.site)})};
    }


    raise_open_file_limit();
    // Ctrl+C and a polite kill wait for sigwait below; the server's threads,
    // started after this, never take them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    // A thread inherits the signal mask of the one that starts it, so this must come before the
    // Server. A signal that arrives during the rest of the start-up stays pending and ends the
    // program as soon as sigwait is reached.
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    std::optional<Listener> listener;
    try {
        // Room for a school's pupils arriving at once, six connections each;
        // the kernel takes at most net.core.somaxconn of it.
        listener.emplace(address, port, 8192);
    } catch (const ListenError& error) {
        const std::string message = fill(messages.translate("cannot serve on %s port %s: %s"),
                                         {echoed(arguments.listen), std::to_string(port), error.what()});
        // An address that is not this computer's is a bad argument; a port
        // in use or closed to this user is the machine's state.
        if (error.error == EADDRNOTAVAIL || error.error == EAFNOSUPPORT || error.error == EINVAL) {
            throw UsageError{message};
        }
        std::fprintf(stderr, "souradnice-server: %s\n", message.c_str());
        return 1;
    }
    // The class's results, kept on this computer only; opened once the
    // address is known to serve, so that a refused command line leaves no file.
    std::optional<souradnice::results::SqliteStore> store;
    try {
        const std::filesystem::path folder = arguments.data ? std::filesystem::path(*arguments.data)
                                                            : souradnice::results::default_data_dir();
        // The site is anyone's to download: the names must not be in it.
        if (souradnice::results::inside_folder(folder, site->root())) {
            std::fprintf(stderr, "souradnice-server: %s\n",
                         fill(messages.translate("the data folder %s is inside the served folder %s, where anyone "
                                                 "could download the pupils' names; give --data another folder"),
                              {echoed(folder.string()), echoed(site->root())}).c_str());
            return 2;
        }
        store.emplace(folder / "vysledky.sqlite");
    } catch (const souradnice::results::StoreError& error) {
        std::fprintf(stderr, "souradnice-server: %s\n", echoed(error.what()).c_str());
        return 1;
    }
    // Only --pin sets this flag; a PIN from a file or from the environment brings no warning.
    if (arguments.pin_seen)
        std::fprintf(stderr, "souradnice-server: %s\n",
                     messages.translate("--pin: every user of this computer can read it (ps); "
                                        "--pin-file or SOURADNICE_PIN keep it to you"));
    const std::string pin = arguments.pin ? *arguments.pin : souradnice::teacher::new_pin();
    // Read now, because the listener is moved into the Server further down and must not be used
    // after that.
    const auto urls = listener->urls();
    ServerOptions options;
    options.site = site->root();
    options.timeout_seconds = arguments.timeout;
    options.per_client = arguments.per_client;
    souradnice::teacher::ClassOptions class_options{.pin = pin, .site = site->root()};
    for (const ServedUrl& url : urls) {
        // A loopback address reaches only the computer it is used on, so it is of no use to the
        // pupils' machines and is left out.
        if (!url.loopback) class_options.pupil_addresses.push_back(url.url);
        // "http://HOST:PORT/": the routes answer for each announced host.
        std::string_view host = url.url;
        if (host.starts_with("http://")) host.remove_prefix(7);
        // Without a slash, find gives npos and the whole text is kept. The port is still in what
        // host_of receives.
        host = host.substr(0, host.find('/'));
        const std::string name = souradnice::teacher::host_of(host);
        if (!name.empty()) class_options.names.push_back(name);
    }
    // These were not put through host_of like the announced ones, but parse has already refused
    // any in which it finds no host.
    for (const std::string& name : arguments.names) class_options.names.push_back(name);
    // The teacher sits at this computer: its own address first.
    const std::string own_url = urls.empty() ? std::string() : (urls.back().loopback ? urls.back() : urls.front()).url;
    // The first link goes in the announcement below, each next one in the
    // log as the last is used.
    auto first_link = std::make_shared<std::string>();
    // Empty during the start-up, and that is how login_link tells the two cases apart: while it is
    // empty a link goes into *first_link, afterwards into the log. Both are shared pointers, so
    // the stored callback and this function see the same objects.
    auto log_line = std::make_shared<std::function<void(const std::string&)>>();
    class_options.login_link = [&messages, own_url, first_link, log_line](const std::string& token) {
        // The parts are simply joined, so own_url has to end with its slash.
        const std::string link = own_url + "ucitel?vstup=" + token;
        if (!*log_line) *first_link = link;
        else (*log_line)(fill(messages.translate("the teacher's link was used; the next one: %s"), {link}));
    };
    // The summary says again where the pupils find the page: the announcement
    // above has long scrolled away.
    std::string pupils_at;
    for (const ServedUrl& url : urls) {
        // The loopback URL is shown only when there is no other, as when the server listens on
        // this computer alone.
        if (url.loopback && !class_options.pupil_addresses.empty()) continue;
        pupils_at += (pupils_at.empty() ? "" : ", ") + url.url;
    }
    // This has to run before *log_line is filled, since the first token made here puts its link
    // into *first_link for the announcement. It also gives class_options away, so pupil_addresses
    // was read above. The store is declared before the Server and so outlives it.
    options.routes = souradnice::teacher::class_routes(*store, std::move(class_options));
    options.log_requests = arguments.log_requests;
    // pupils_at is copied because the callback is kept, while messages is held by reference: it
    // belongs to main and lasts until serve has returned.
    options.summary = [&messages, pupils_at](const Summary& summary) {
        const auto tally = summary.tallies.find("results");
        // A tally that is missing means no results came in, and it is shown as 0.
        return fill(messages.translate("the last minute: requests %s, addresses %s, results %s, refused %s; "
                                       "the pupils' page: %s"),
                    {std::to_string(summary.requests), std::to_string(summary.addresses),
                     std::to_string(tally == summary.tallies.end() ? 0 : tally->second),
                     std::to_string(summary.refused), pupils_at});
    };
    // One write a line, so that lines from elsewhere never split one.
    *log_line = [](const std::string& line) {
        const std::string text = line + "\n";
        for (std::size_t at = 0; at < text.size();) {
            // write may take only part of the line: after 50 of 80 bytes the next round sends the
            // last 30. A call interrupted by a signal is repeated; on any other failure the rest
            // of the line is dropped, so that logging does not stop the server.
            const ssize_t written = ::write(STDERR_FILENO, text.data() + at, text.size() - at);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return;
            at += static_cast<std::size_t>(written);
        }
    };
    options.log = *log_line;
    // The Server takes over the listener and the options here; neither may be used below, which is
    // why the announcement works from urls and site.
    Server server(std::move(*listener), std::move(options));

    std::puts(fill(messages.translate("Souřadnice from %s, for the pupils at:"), {echoed(site->root())}).c_str());
    for (const ServedUrl& url : urls) {
        std::printf("  %s%s\n", url.url.c_str(), url.loopback ? messages.translate("  (this computer only)") : "");
    }
    // The PIN is never on this screen, which the class may see: the link
    // logs in once on this computer, the teacher's page shows the PIN.
    std::puts(fill(messages.translate("The teacher's page on this computer (a link for one login): %s"),
                   {*first_link}).c_str());
    if (arguments.pin) std::puts(messages.translate("On another device: /ucitel and the PIN you gave."));
    else std::puts(messages.translate("On another device: /ucitel and the PIN the teacher's page shows."));
    std::puts(messages.translate("Ctrl+C stops the server."));
    // Output to a file or a pipe is buffered in blocks, so without this the announcement could
    // stay unseen until the server stops.
    std::fflush(stdout);

    int signal = 0;
    // Works because both signals were blocked above; whichever comes first ends the wait.
    sigwait(&stop, &signal);
    std::puts(messages.translate("Server stopped."));
    // Leaving the function destroys its objects in reverse order, the Server before the store that
    // its routes use.
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Made outside the try and kept until the end, because callbacks created in serve refer to it.
    const auto messages = Messages::start(argv[0], souradnice::built_in_catalogues());
    try {
        const auto arguments = parse(messages, argc, argv);
        // --help or --version has already printed its answer, which counts as success.
        if (!arguments) return 0;
        return serve(messages, *arguments);
    } catch (const UsageError& error) {
        // UsageError is not a std::exception and needs this handler of its own. Its text was
        // escaped where it was thrown, so it is printed unchanged.
        std::fprintf(stderr, "souradnice-server: %s\n", error.message.c_str());
        return 2;
    } catch (const std::exception& error) {
        // The text of any other exception may quote outside input such as a path, so it is escaped
        // here.
        std::fprintf(stderr, "souradnice-server: %s\n", souradnice::escape_controls(error.what()).c_str());
        return 1;
    }
}
