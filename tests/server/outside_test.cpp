// The program as a client meets it, over real sockets: a request trickled a
// byte at a time is cut at its deadline, one device's many IPv6 addresses
// share what one device may hold (in a network namespace of the test's own,
// where it may have them), the log says what it refused and shows nothing
// invisible as it came, and it stays quiet about requests served unless asked.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "http_client.h"
#include "site_fixture.h"
#include "support/started_program.h"

namespace souradnice::server {
namespace {

using Clock = std::chrono::steady_clock;

// souradnice-server started with arguments, its log (standard error) kept in
// a file, stopped with Ctrl+C at the end.
class Program {
public:
    Program(const testing::ScratchFolder& folder, std::vector<std::string> args,
            const std::function<void()>& before = {})
        : log_path_((folder.path() / "log.txt").string()),
          program_(command(folder, std::move(args)), options(log_path_, before)) {
        program_.read_until("Ctrl+C");
        std::smatch found;
        if (std::regex_search(program_.text(), found, std::regex(R"(http://[^ ]*:(\d+)/)"))) port = std::stoi(found[1]);
        EXPECT_NE(port, 0) << program_.text();
    }
    ~Program() { program_.end(SIGINT); }

    std::string log() const {
        std::ifstream in(log_path_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Waits for the log to hold text.
    bool log_has(const std::string& text, double seconds = 5) const {
        const auto end = Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
        do {
            if (log().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (Clock::now() < end);
        return false;
    }

    std::uint16_t port = 0;

private:
    static std::vector<std::string> command(const testing::ScratchFolder& folder, std::vector<std::string> args) {
        args.insert(args.begin(), {SOURADNICE_SERVER_PROGRAM, "--data", (folder.path() / "data").string()});
        return args;
    }
    static souradnice::testing::StartedProgram::Options options(const std::string& log,
                                                                const std::function<void()>& before) {
        souradnice::testing::StartedProgram::Options o;
        o.stderr_path = log;
        o.environment = {{"LANGUAGE", "en"}};
        o.before = before;
        return o;
    }

    std::string log_path_;
    souradnice::testing::StartedProgram program_;
};

// A TCP connection from a chosen local address to host:port; -1 when refused.
int connect_from(const std::string& from, const std::string& host, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* local = nullptr;
    addrinfo* remote = nullptr;
    if (::getaddrinfo(from.c_str(), "0", &hints, &local) != 0) return -1;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &remote) != 0) {
        ::freeaddrinfo(local);
        return -1;
    }
    int fd = ::socket(remote->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && (::bind(fd, local->ai_addr, local->ai_addrlen) != 0 ||
                    ::connect(fd, remote->ai_addr, remote->ai_addrlen) != 0)) {
        ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(local);
    ::freeaddrinfo(remote);
    return fd;
}

// Whether the other end has closed (or reset) the connection by now.
bool closed(int fd) {
    char byte;
    const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

TEST(Outside, ARequestTrickledAByteAtATimeIsCutAtItsDeadline) {
    testing::ScratchFolder folder;
    folder.write("site/index.html", "<p>page</p>");
    Program server(folder, {"--port", "0", "--timeout", "2", (folder.path() / "site").string()});
    // Each a byte every 0.4 s, so that the connection is never idle for its timeout.
    const struct {
        const char* what;
        std::string sent_at_once;
        std::string trickled;
    } cases[] = {
        {"request line", "", "GET /index.html HTTP/1.1\r\n"},
        {"headers", "GET /index.html HTTP/1.1\r\n", "Host: t\r\nAccept: text/html\r\n\r\n"},
        {"body", "POST /api/vysledky HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\n"
                 "Content-Length: 60\r\n\r\n", std::string(60, ' ')},
    };
    std::vector<int> sockets;
    for (const auto& c : cases) {
        sockets.push_back(connect_from("127.0.0.1", "127.0.0.1", server.port));
        ASSERT_GE(sockets.back(), 0) << c.what;
        ::send(sockets.back(), c.sent_at_once.data(), c.sent_at_once.size(), MSG_NOSIGNAL);
    }
    const auto start = Clock::now();
    std::vector<double> closed_after(sockets.size(), -1);
    for (std::size_t sent = 0; Clock::now() - start < std::chrono::milliseconds(5500); ++sent) {
        for (std::size_t i = 0; i < sockets.size(); ++i) {
            if (closed_after[i] >= 0) continue;
            if (closed(sockets[i])) {
                closed_after[i] = std::chrono::duration<double>(Clock::now() - start).count();
            } else if (sent < cases[i].trickled.size()) {
                ::send(sockets[i], &cases[i].trickled[sent], 1, MSG_NOSIGNAL);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        EXPECT_GE(closed_after[i], 1.5) << cases[i].what;
        EXPECT_LE(closed_after[i], 3.5) << cases[i].what << (closed_after[i] < 0 ? ": still open" : "");
        ::close(sockets[i]);
    }
    EXPECT_TRUE(server.log_has(" 127.0.0.1 - /index.html - not whole within 2 s")) << server.log();
    EXPECT_TRUE(server.log_has(" 127.0.0.1 - - - not whole within 2 s")) << server.log();
    EXPECT_TRUE(server.log_has(" 127.0.0.1 POST /api/vysledky - not whole within 2 s")) << server.log();
    // One line each, nothing else about them.
    const std::string log = server.log();
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = log.find('\n', at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 3u) << log;
    // A request sent whole is served as ever.
    const auto reply = testing::request(server.port, "GET", "/index.html");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, "<p>page</p>");
}

TEST(Outside, TheLogHasRefusalsAndErrorsAndEveryRequestOnlyWhenAsked) {
    testing::ScratchFolder folder;
    folder.write("site/index.html", "<p>page</p>");
    const std::string site = (folder.path() / "site").string();
    for (const bool every : {false, true}) {
        std::vector<std::string> args{"--port", "0"};
        if (every) args.push_back("--log-requests");
        args.push_back(site);
        Program server(folder, args);
        EXPECT_EQ(testing::request(server.port, "GET", "/index.html")->status, 200);
        EXPECT_EQ(testing::request(server.port, "GET", "/missing.js")->status, 404);
        EXPECT_EQ(testing::request(server.port, "DELETE", "/index.html")->status, 405);
        ASSERT_TRUE(server.log_has(" 127.0.0.1 GET /missing.js 404 10")) << every << server.log();
        ASSERT_TRUE(server.log_has(" 127.0.0.1 DELETE /index.html 405 19")) << every << server.log();
        EXPECT_EQ(server.log_has(" 127.0.0.1 GET /index.html 200 11", every ? 5 : 0.5), every) << server.log();
    }
}

TEST(Outside, TheLogShowsInvisibleCharactersAsTheirBytes) {
    testing::ScratchFolder folder;
    folder.write("site/index.html", "<p>page</p>");
    Program server(folder, {"--port", "0", (folder.path() / "site").string()});
    // U+202E (right-to-left override) and U+200B (zero-width space), sent raw
    // and escaped: either way the line must read as sent.
    EXPECT_EQ(testing::request(server.port, "GET", "/gpj.\xe2\x80\xae" "exe?a=\xe2\x80\x8b")->status, 404);
    EXPECT_EQ(testing::request(server.port, "GET", "/x%E2%80%AEy")->status, 404);
    EXPECT_TRUE(server.log_has(" GET /gpj.\\xe2\\x80\\xae" "exe?a=\\xe2\\x80\\x8b 404")) << server.log();
    EXPECT_TRUE(server.log_has(" GET /x%E2%80%AEy 404")) << server.log();
    EXPECT_EQ(server.log().find("\xe2\x80\xae"), std::string::npos) << server.log();
    EXPECT_EQ(server.log().find("\xe2\x80\x8b"), std::string::npos) << server.log();
}

TEST(Outside, AFolderBesideTheSiteSharingTheBeginningOfItsNameIsNotServed) {
    testing::ScratchFolder folder;
    folder.write("site/index.html", "<p>page</p>");
    folder.write("site2/secret.txt", "beside");
    folder.write("site2/index.html", "beside");
    std::filesystem::create_symlink(folder.path() / "site2", folder.path() / "site/peek");
    std::filesystem::create_symlink(folder.path() / "site2/secret.txt", folder.path() / "site/peek.txt");
    std::filesystem::create_symlink("../site2/secret.txt", folder.path() / "site/relative.txt");
    Program server(folder, {"--port", "0", (folder.path() / "site").string()});
    for (const char* path : {"/peek/secret.txt", "/peek/", "/peek", "/peek.txt", "/relative.txt",
                             "/../site2/secret.txt", "/%2e%2e/site2/secret.txt"}) {
        const auto reply = testing::request(server.port, "GET", path);
        ASSERT_TRUE(reply) << path;
        EXPECT_GE(reply->status, 400) << path;
        EXPECT_EQ(reply->body.find("beside"), std::string::npos) << path;
    }
    EXPECT_EQ(testing::request(server.port, "GET", "/")->body, "<p>page</p>");
}

// In a network namespace of its own (as root of a user namespace of its
// own), where lo may have any addresses: runs body there in a child and
// returns what it wrote to its pipe, or nothing when this machine allows no
// such namespaces.
std::optional<std::string> in_own_network(const std::function<std::string()>& body) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return std::nullopt;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fds[0]);
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        std::string said = "unavailable";
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0) {
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
            std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
            if (std::system("ip link set lo up") == 0) said = body();
        }
        [[maybe_unused]] const auto written = ::write(pipe_fds[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string said;
    char bytes[4096];
    for (ssize_t got; (got = ::read(pipe_fds[0], bytes, sizeof bytes)) > 0;) said.append(bytes, static_cast<std::size_t>(got));
    ::close(pipe_fds[0]);
    ::waitpid(child, nullptr, 0);
    if (said == "unavailable") return std::nullopt;
    return said;
}

TEST(Outside, OneDeviceWithManyIPv6AddressesCannotFillTheServer) {
    testing::ScratchFolder folder;
    folder.write("site/index.html", "<p>page</p>");
    const std::string site = (folder.path() / "site").string();
    // One device: 60 addresses of one /64, 16 connections from each (each
    // address within --per-client); the server started with the usual
    // open-file limit of 1,024 (a soft limit it may not raise here).
    const auto said = in_own_network([&] {
        std::string commands = "ip -6 addr add 2001:db8:1:2::1/64 dev lo nodad";
        for (int i = 0; i < 60; ++i) commands += " && ip -6 addr add 2001:db8:1:2::" + std::to_string(100 + i) + "/64 dev lo nodad";
        if (std::system(commands.c_str()) != 0) return std::string("no addresses");
        rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
        Program server(folder, {"--listen", "::", "--port", "0", site}, [] {
            rlimit low{1024, 1024};
            ::setrlimit(RLIMIT_NOFILE, &low);
        });
        std::vector<int> held;
        for (int i = 0; i < 60; ++i) {
            for (int k = 0; k < 16; ++k) {
                const int fd = connect_from("2001:db8:1:2::" + std::to_string(100 + i), "2001:db8:1:2::1", server.port);
                if (fd >= 0) held.push_back(fd);
            }
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        int kept = 0;
        for (const int fd : held) kept += !closed(fd);
        // Another pupil, on IPv4, and one more on IPv6 in another network.
        std::string served;
        for (const char* from : {"127.0.0.1", "::1"}) {
            const int fd = connect_from(from, std::string(from) == "::1" ? "::1" : "127.0.0.1", server.port);
            const char get[] = "GET / HTTP/1.1\r\nHost: t\r\n\r\n";
            ::send(fd, get, sizeof get - 1, MSG_NOSIGNAL);
            pollfd waiting{fd, POLLIN, 0};
            char bytes[1024] = {};
            const bool answered = fd >= 0 && ::poll(&waiting, 1, 5000) > 0 && ::recv(fd, bytes, sizeof bytes - 1, 0) > 0;
            served += answered && std::string(bytes).find("<p>page</p>") != std::string::npos ? "1" : "0";
            ::close(fd);
        }
        const bool logged = server.log_has("refused: already ") && server.log().find(" from its /64") != std::string::npos;
        for (const int fd : held) ::close(fd);
        return std::to_string(kept) + " " + served + " " + (logged ? "logged" : "silent:" + server.log());
    });
    if (!said) GTEST_SKIP() << "no user and network namespaces on this machine";
    std::istringstream words(*said);
    int kept = -1;
    std::string served, logged;
    words >> kept >> served >> logged;
    ASSERT_GE(kept, 0) << *said;
    // At most a quarter of what the server can hold (448 connections at this limit).
    EXPECT_GT(kept, 16) << "more than one address's share";
    EXPECT_LE(kept, 112) << *said;
    EXPECT_EQ(served, "11") << *said;
    EXPECT_EQ(logged, "logged") << *said;
}

// The PIN's tries are a device's, and a device may take any address of its
// /64: five wrong ones from five addresses of one /64 leave that /64 no more
// tries, while a device in another network logs in.
TEST(Outside, PinTriesFromManyIPv6AddressesOfOneNetworkCountAsOneDevice) {
    testing::ScratchFolder folder;
    folder.write("site/index.html", "<p>page</p>");
    const std::string site = (folder.path() / "site").string();
    const auto said = in_own_network([&] {
        std::string commands = "ip -6 addr add 2001:db8:1:2::1/64 dev lo nodad && ip -6 addr add 2001:db8:1:3::1/64 dev lo nodad";
        for (int i = 0; i < 6; ++i) commands += " && ip -6 addr add 2001:db8:1:2::" + std::to_string(100 + i) + "/64 dev lo nodad";
        if (std::system(commands.c_str()) != 0) return std::string("no addresses");
        Program server(folder, {"--listen", "::", "--port", "0", "--pin", "4821", site});
        const auto status = [&](const std::string& from, const char* pin) {
            const int fd = connect_from(from, "2001:db8:1:2::1", server.port);
            if (fd < 0) return std::string("-");
            const std::string body = std::string("pin=") + pin;
            const std::string text = "POST /ucitel/prihlaseni HTTP/1.1\r\nHost: [2001:db8:1:2::1]\r\nContent-Type: "
                                     "application/x-www-form-urlencoded\r\nContent-Length: " +
                                     std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
            pollfd waiting{fd, POLLIN, 0};
            char bytes[64] = {};
            const bool answered = ::poll(&waiting, 1, 5000) > 0 && ::recv(fd, bytes, sizeof bytes - 1, 0) > 12;
            ::close(fd);
            return answered ? std::string(bytes + 9, 3) : std::string("-");
        };
        std::string statuses;
        for (int i = 0; i < 5; ++i) statuses += status("2001:db8:1:2::" + std::to_string(100 + i), "0000") + " ";
        statuses += status("2001:db8:1:2::105", "4821") + " ";
        statuses += status("2001:db8:1:3::1", "4821");
        return statuses;
    });
    if (!said) GTEST_SKIP() << "no user and network namespaces on this machine";
    EXPECT_EQ(*said, "403 403 403 403 403 429 303");
}

}  // namespace
}  // namespace souradnice::server
