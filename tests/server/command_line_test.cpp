// The program's command line: each refusal is one line and status 2 (1 for a
// port in use), the addresses it announces are those that serve, and Ctrl+C
// ends it cleanly.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "http_client.h"
#include "server/listener.h"
#include "site_fixture.h"
#include "support/program_run.h"
#include "support/started_program.h"

namespace souradnice::server {
namespace {

using souradnice::testing::ProgramRun;

// In English whatever the system's language: the messages are compared below.
ProgramRun run(const std::vector<std::string>& args) {
    // The alarm bounds each run: a program that starts serving where it should have refused is
    // ended after 20 seconds, and its case fails instead of hanging the test.
    return souradnice::testing::run_program_file(SOURADNICE_SERVER_PROGRAM, args, [] {
        ::setenv("LANGUAGE", "en", 1);
        ::alarm(20);
    });
}

TEST(CommandLine, EachBadArgumentIsOneLineAndStatus2) {
    // A real site folder goes with the option cases, so that the option is the only thing wrong
    // and the refusal cannot be about the folder.
    testing::ScratchFolder folder;
    folder.write("site/index.html", "x");
    const std::string site = (folder.path() / "site").string();
    const std::string file = (folder.path() / "site/index.html").string();
    // Several cases sit just past a limit: port 65536 is one above the largest 16-bit number,
    // timeout 3601 one above 3600. Two carry control characters, an escape and a line feed, which
    // must come back spelled out as \x1b and \n, so that an argument can neither steer the
    // terminal nor break the message into two lines.
    const struct {
        std::vector<std::string> args;
        // Matched anywhere in the line. Some cases give the reason too, others only the option and
        // its value as repeated to the user.
        const char* says;  // what the line must name
    } cases[] = {
        {{"--port", "99999", site}, "--port 99999: not a port number"},
        {{"--port", "65536", site}, "--port 65536"},
        {{"--port", "-1", site}, "--port -1"},
        {{"--port", "", site}, "--port : not a port"},
        {{"--port", "80a", site}, "--port 80a"},
        {{"--port", " 80", site}, "--port  80"},
        {{"--port", "123456", site}, "--port 123456"},
        {{"--listen", "", site}, "--listen : an empty address"},
        {{"--listen", "999.1.1.1", site}, "--listen 999.1.1.1: not an IPv4 or IPv6 address"},
        {{"--listen", "example.com", site}, "--listen example.com"},
        {{"--listen", ":::", site}, "--listen :::"},
        {{"--listen", "[::1", site}, "--listen [::1"},
        {{"--listen", "192.0.2.77", site}, "cannot serve on 192.0.2.77"},  // no address of this computer
        {{"--listen", "fe80::1", site}, "cannot serve on fe80::1"},       // link-local, without its interface
        {{"--listen", "127.0.0.1\x1b[2J", site}, "--listen 127.0.0.1\\x1b[2J"},
        {{"--timeout", "0", site}, "--timeout 0: not a whole number from 1 to 3600"},
        {{"--timeout", "3601", site}, "--timeout 3601"},
        {{"--timeout", "1.5", site}, "--timeout 1.5"},
        {{"--per-client", "0", site}, "--per-client 0: not a whole number from 1 to 10000"},
        {{"--per-client", "many", site}, "--per-client many"},
        {{"--listen"}, "--listen needs a value"},
        {{site, "--port"}, "--port needs a value"},
        {{"--port", "8000", "--port", "8001", site}, "--port given twice"},
        {{"--listen", "::", "--listen", "::", site}, "--listen given twice"},
        {{"--bogus", site}, "unknown option --bogus"},
        {{}, "which folder to serve?"},
        {{site, site}, "one site folder only"},
        {{(folder.path() / "missing").string()}, "missing: no such folder"},
        {{file}, "index.html: no such folder"},
        {{"--port", "0", "a\nb"}, "a\\nb: no such folder"},
    };
    for (const auto& c : cases) {
        const std::string what = ::testing::PrintToString(c.args);
        const ProgramRun r = run(c.args);
        EXPECT_EQ(r.status, 2) << what << ": " << r.err;
        // Nothing may be announced on standard output before the refusal.
        EXPECT_EQ(r.out, "") << what;
        EXPECT_TRUE(r.err.starts_with("souradnice-server: ")) << what << ": " << r.err;
        // The first line feed must be the last character, which makes it exactly one line. With no
        // output at all both sides are npos and this passes, but the check of the prefix above
        // fails.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << what << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << what << ": " << r.err;
    }
}

TEST(CommandLine, APortInUseIsOneLineAndStatus1) {
    testing::ScratchFolder folder;
    folder.write("site/index.html", "x");
    // Port 0 lets the system pick a free port, and the listener holds it until the test ends, so
    // the program is sure to find it taken.
    Listener taken(parse_listen_address("127.0.0.1"), 0, 16);
    const ProgramRun r = run({"--port", std::to_string(taken.port()), (folder.path() / "site").string()});
    EXPECT_EQ(r.status, 1) << r.err;
    // Compared whole, including the system's own text for the error.
    EXPECT_EQ(r.err, "souradnice-server: cannot serve on 127.0.0.1 port " + std::to_string(taken.port()) +
                         ": Address already in use\n");
}

// The program started, its announcement read, then stopped by Ctrl+C.
class Started {
public:
    // language: the messages' language; English unless a test reads another.
    explicit Started(const std::vector<std::string>& args, const char* language = "en")
        : program_(command(args), options(language)) {
        // Until the line that says how it stops, in any language: the announcement is whole.
        program_.read_until("Ctrl+C");
    }

    // What the program has printed so far. It is the announcement after construction, and
    // interrupt() extends it to the last line, so checks of the closing words must come after that
    // call.
    const std::string& text() const { return program_.text(); }

    // Ctrl+C: the status it ends with, and what it said to the end.
    int interrupt() { return program_.end(SIGINT); }

    // Each announced URL: its host and port.
    std::vector<std::pair<std::string, std::uint16_t>> urls(const char* only_here_note = "(this computer only)") const {
        // In the order announced. The checks inside are EXPECTs, so a malformed line is reported
        // with its text while the parsing goes on.
        std::vector<std::pair<std::string, std::uint16_t>> found;
        std::istringstream lines(text());
        for (std::string line; std::getline(lines, line);) {
            // "  http://HOST:PORT/", HOST in brackets for IPv6, perhaps a note after.
            if (!line.starts_with("  http://")) continue;
            std::string rest = line.substr(9);
            std::string host;
            // An IPv6 address has colons of its own, so its end is the bracket; for other hosts
            // the first colon begins the port.
            if (rest.starts_with("[")) {
                host = rest.substr(1, rest.find(']') - 1);
                rest = rest.substr(rest.find(']') + 1);
            } else {
                host = rest.substr(0, rest.find(':'));
                rest = rest.substr(rest.find(':'));
            }
            EXPECT_TRUE(rest.starts_with(":")) << line;
            const std::size_t slash = rest.find('/');
            // Whatever follows the slash: nothing, or two spaces and the note. A URL with a path
            // on such a line would fail the check below.
            const std::string note = rest.substr(slash + 1);
            EXPECT_TRUE(note.empty() || note == std::string("  ") + only_here_note) << line;
            // The digits between colon and slash: in ":8000/" the slash is at 5, so four
            // characters are taken from position 1. Text that is no number makes stoi throw, which
            // fails the test.
            found.emplace_back(host, static_cast<std::uint16_t>(std::stoi(rest.substr(1, slash - 1))));
        }
        return found;
    }

private:
    static std::vector<std::string> command(const std::vector<std::string>& args) {
        // The program's own path comes first, then its arguments.
        std::vector<std::string> command{SOURADNICE_SERVER_PROGRAM};
        command.insert(command.end(), args.begin(), args.end());
        return command;
    }
    static souradnice::testing::StartedProgram::Options options(const char* language) {
        souradnice::testing::StartedProgram::Options o;  // the request log thrown away
        // LC_ALL outranks the other locale variables, so the machine's settings do not matter, and
        // its UTF-8 lets Czech text be compared with the literals here. LANGUAGE then picks the
        // messages.
        o.environment = {{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", language}};
        o.alarm_seconds = 30;
        return o;
    }

    souradnice::testing::StartedProgram program_;
};

TEST(CommandLine, AnnouncesTheAddressesThatServeAndStopsOnCtrlC) {
    testing::ScratchFolder folder;
    folder.write("site/index.html", "<p>page</p>");
    const std::string site = (folder.path() / "site").string();
    // The loopback cases must announce exactly one address, names and brackets resolved. The two
    // wildcard addresses may announce more, depending on the machine's interfaces, so only
    // loopback is required of them.
    const struct {
        const char* listen;
        const char* must_include;  // an address every machine has
        bool only;                 // and nothing else
    } cases[] = {
        {"127.0.0.1", "127.0.0.1", true},
        {"localhost", "127.0.0.1", true},
        {"::1", "::1", true},
        {"[::1]", "::1", true},
        {"0.0.0.0", "127.0.0.1", false},
        {"::", "::1", false},
    };
    for (const auto& c : cases) {
        // A new server for each case, on a port the system picks; the test learns it only from the
        // announcement.
        Started server({"--listen", c.listen, "--port", "0", site});
        const auto urls = server.urls();
        // ASSERT, because front() is called on the list below.
        ASSERT_FALSE(urls.empty()) << c.listen << ": " << server.text();
        bool included = false;
        for (const auto& [host, port] : urls) {
            included = included || host == c.must_include;
            // The announcement must name the port really opened, not the 0 that was asked for, and
            // the same one for every address.
            EXPECT_NE(port, 0) << c.listen;
            EXPECT_EQ(port, urls.front().second) << c.listen;
            // Each one serves the page.
            testing::RawClient client(host, port);
            client.send("GET / HTTP/1.1\r\nHost: t\r\n\r\n");
            const auto reply = client.read_reply();
            // Stops here on a missing reply, which is dereferenced next.
            ASSERT_TRUE(reply) << c.listen << " " << host;
            EXPECT_EQ(reply->body, "<p>page</p>") << c.listen << " " << host;
        }
        EXPECT_TRUE(included) << c.listen << ": " << server.text();
        if (c.only) {
            EXPECT_EQ(urls.size(), 1u) << c.listen << ": " << server.text();
        }
        // Made a std::string because == between two char pointers would compare addresses, not
        // text.
        if (std::string(c.listen) == "::") {
            // IPv4 too, on the same socket.
            bool four = false;
            for (const auto& url : urls) four = four || url.first == "127.0.0.1";
            EXPECT_TRUE(four) << server.text();
        }
        // Status 0 means the program handled the signal and exited by itself. The call must come
        // before the next check, since the closing line is printed only after Ctrl+C.
        EXPECT_EQ(server.interrupt(), 0) << c.listen;
        EXPECT_TRUE(server.text().ends_with("Server stopped.\n")) << server.text();
    }
}

// In Czech every line but the addresses is the catalogue's, the addresses
// are the same ones and serve, and the teacher's page is named at its own.
TEST(CommandLine, TheAnnouncementSpeaksTheUsersLanguage) {
    testing::ScratchFolder folder;
    folder.write("site/index.html", "<p>page</p>");
    // Each server gets a data folder of its own, as both run at the same time; all other arguments
    // are equal, so the announcements can differ only by language and port.
    const auto args = [&](const char* data) {
        return std::vector<std::string>{"--listen", "127.0.0.1", "--port", "0", "--pin", "2468",
                                        "--data", (folder.path() / data).string(), (folder.path() / "site").string()};
    };
    // The port (drawn afresh by each run) as PORT, line by line.
    const auto lines_of = [](const std::string& text, std::uint16_t port) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            const std::string number = ":" + std::to_string(port) + "/";
            if (const auto at = line.find(number); at != std::string::npos) line.replace(at, number.size(), ":PORT/");
            lines.push_back(line);
        }
        return lines;
    };
    // Both servers stay up until the end of the test; port 0 keeps them from asking for the same
    // port.
    Started english(args("english"));
    Started czech(args("czech"), "cs");
    const auto english_urls = english.urls();
    // The note after the address is translated as well, so urls() is told which one to accept.
    const auto czech_urls = czech.urls("(jen z tohoto počítače)");
    // Exactly one address each, checked before element 0 is used below.
    ASSERT_EQ(english_urls.size(), 1u) << english.text();
    ASSERT_EQ(czech_urls.size(), 1u) << czech.text();
    EXPECT_EQ(czech_urls[0].first, "127.0.0.1");
    testing::RawClient client(czech_urls[0].first, czech_urls[0].second);
    client.send("GET / HTTP/1.1\r\nHost: t\r\n\r\n");
    const auto reply = client.read_reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, "<p>page</p>");

    const auto english_lines = lines_of(english.text(), english_urls[0].second);
    const auto czech_lines = lines_of(czech.text(), czech_urls[0].second);
    // The lines are compared in pairs by index, so the counts must agree first.
    ASSERT_EQ(czech_lines.size(), english_lines.size()) << czech.text();
    for (std::size_t i = 0; i < czech_lines.size(); ++i) {
        // On an address line the URL must be the same and a note must follow, whatever its
        // wording. Any other line must differ from its English partner, so one left untranslated
        // fails, and so would a line empty in both.
        if (english_lines[i].starts_with("  http://")) {
            EXPECT_TRUE(czech_lines[i].starts_with("  http://127.0.0.1:PORT/  (")) << czech_lines[i];
        } else {
            EXPECT_NE(czech_lines[i], english_lines[i]);
        }
    }
    // The teacher's address must carry the Czech server's own port. What follows "vstup=" is not
    // compared.
    EXPECT_NE(czech.text().find("přihlášení): http://127.0.0.1:" + std::to_string(czech_urls[0].second) + "/ucitel?vstup="),
              std::string::npos) << czech.text();
    EXPECT_EQ(czech.text().find("2468"), std::string::npos) << "a PIN given is never shown";
    EXPECT_EQ(english.interrupt(), 0);
    EXPECT_EQ(czech.interrupt(), 0);
    // Checked after interrupt(), when the text is complete: the closing line must not be the
    // English one either.
    EXPECT_FALSE(czech.text().ends_with("Server stopped.\n")) << czech.text();
}

}  // namespace
}  // namespace souradnice::server
