// The server over real loopback sockets: paths as a client may send them
// on the wire, connections that send nothing or half a request closed after
// the timeout, one address held to its share of connections while others
// are served, and one escaped log line per request.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <thread>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "http_client.h"
#include "server/http_server.h"
#include "site_fixture.h"

namespace souradnice::server {
namespace {

using testing::RawClient;
using testing::request;
using Clock = std::chrono::steady_clock;

class OverSockets : public ::testing::Test {
protected:
    void start(unsigned timeout, unsigned per_client) {
        folder.write("site/index.html", "<p>page</p>");
        folder.write("site/sub/index.html", "<p>sub</p>");
        folder.write("secret.txt", "outside");
        ServerOptions options;
        options.site = folder.path() / "site";
        options.timeout_seconds = timeout;
        options.per_client = per_client;
        server = std::make_unique<testing::RunningServer>(std::move(options));
    }

    testing::ScratchFolder folder;
    std::unique_ptr<testing::RunningServer> server;
};

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST_F(OverSockets, PathsThatLeaveTheSiteAreRefusedAsSent) {
    start(10, 16);
    const struct {
        const char* target;
        int status;
    } cases[] = {
        {"/../secret.txt", 400},
        {"/sub/../../secret.txt", 400},
        {"/%2e%2e/secret.txt", 400},
        {"/%2E%2E%2Fsecret.txt", 400},
        {"/sub%2f..%2f..%2fsecret.txt", 400},
        {"/..\\secret.txt", 404},          // a backslash is a name's letter here
        {"/%252e%252e/secret.txt", 404},   // decoded once: a name, not a climb
        {"/index.html%00.png", 400},
        {"/secret.txt", 404},
        {"../secret.txt", 400},
        {"/sub/", 200},
        {"/index.html?x=/../secret.txt", 200},
    };
    for (const auto& c : cases) {
        const auto reply = request(server->port, "GET", c.target);
        ASSERT_TRUE(reply) << c.target;
        EXPECT_EQ(reply->status, c.status) << c.target;
        EXPECT_EQ(reply->body.find("outside"), std::string::npos) << c.target;
    }
}

TEST_F(OverSockets, KeepsAConnectionOpenForTheNextRequest) {
    start(10, 16);
    RawClient client(server->port);
    for (const char* path : {"/", "/sub/", "/missing"}) {
        ASSERT_TRUE(client.send(std::string("GET ") + path + " HTTP/1.1\r\nHost: t\r\n\r\n")) << path;
        const auto reply = client.read_reply();
        ASSERT_TRUE(reply) << path;
        EXPECT_NE(reply->header("connection"), "close") << path;
    }
}

TEST_F(OverSockets, IdleAndHalfSentConnectionsAreClosedAfterTheTimeout) {
    start(1, 16);
    const auto start_time = Clock::now();
    RawClient silent(server->port);
    RawClient half(server->port);
    ASSERT_TRUE(half.send("GET /index.html HTTP/1.1\r\nHost: t\r\nAccept: "));
    RawClient kept(server->port);
    ASSERT_TRUE(kept.send("GET / HTTP/1.1\r\nHost: t\r\n\r\n"));
    ASSERT_TRUE(kept.read_reply());
    EXPECT_TRUE(silent.closed_within(4));
    EXPECT_TRUE(half.closed_within(4));
    EXPECT_TRUE(kept.closed_within(4));
    const double waited = seconds_since(start_time);
    EXPECT_GE(waited, 0.9);
    EXPECT_LT(waited, 4);
    // Closed as idle or at the request's deadline, whichever comes first.
    const std::string half_line = " 127.0.0.1 - /index.html - ";
    EXPECT_TRUE(server->log->has_line_ending_in(
        {half_line + "closed before the request was complete", half_line + "not whole within 1 s"}))
        << ::testing::PrintToString(server->log->taken());
    // The server still serves.
    EXPECT_EQ(request(server->port, "GET", "/")->status, 200);
}

TEST_F(OverSockets, OneAddressCannotTakeEveryConnection) {
    start(30, 4);
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 4; ++i) held.push_back(std::make_unique<RawClient>(server->port, "127.0.0.2"));
    // Held, and served.
    ASSERT_TRUE(held[0]->send("GET / HTTP/1.1\r\nHost: t\r\n\r\n"));
    ASSERT_TRUE(held[0]->read_reply());
    // Its line is written once the request completes, which can be after
    // the reply; a request's line tells the library's count so far first,
    // so waiting here keeps it from splitting the run below.
    const std::string held_line = " 127.0.0.2 GET / 200 11";
    ASSERT_TRUE(server->log->has_line_ending(held_line));
    // More from that address are closed at once, unanswered, and the log
    // tells them in two lines, not one each.
    for (int i = 0; i < 20; ++i) {
        RawClient extra(server->port, "127.0.0.2");
        extra.send("GET / HTTP/1.1\r\nHost: t\r\n\r\n");
        EXPECT_FALSE(extra.read_reply(false, 2)) << i;
    }
    // Another address is served meanwhile, up to its own share.
    std::vector<std::unique_ptr<RawClient>> others;
    for (int i = 0; i < 4; ++i) {
        others.push_back(std::make_unique<RawClient>(server->port, "127.0.0.3"));
        ASSERT_TRUE(others.back()->send("GET /sub/ HTTP/1.1\r\nHost: t\r\n\r\n"));
        const auto reply = others.back()->read_reply();
        ASSERT_TRUE(reply) << i;
        EXPECT_EQ(reply->body, "<p>sub</p>");
    }
    ASSERT_TRUE(server->log->has_line_ending(" 127.0.0.3 GET /sub/ 200 10"));
    std::vector<std::string> refusals;
    for (const std::string& line : server->log->taken()) {
        if (line.find(" server: ") != std::string::npos) refusals.push_back(line);
    }
    ASSERT_EQ(refusals.size(), 2u) << ::testing::PrintToString(refusals);
    EXPECT_TRUE(refusals[1].ends_with(" (19 times more)")) << refusals[1];
    // A connection given back makes room for the next.
    held.pop_back();
    bool served = false;
    for (int attempt = 0; attempt < 50 && !served; ++attempt) {
        served = request(server->port, "GET", "/", "", "", "127.0.0.2").has_value();
        if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(served);
    // The second request served from that address, not the first again.
    const auto held_lines = [&] {
        const auto lines = server->log->taken();
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.ends_with(held_line); });
    };
    for (int wait = 0; wait < 500 && held_lines() < 2; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(held_lines(), 2);
}

TEST_F(OverSockets, EachRequestLeavesOneEscapedLogLine) {
    start(10, 16);
    // Sent raw, as a client might: a terminal's control sequence in the path.
    RawClient client(server->port);
    ASSERT_TRUE(client.send("GET /\x1b]2;x\x07\x1b[2J HTTP/1.1\r\nHost: t\r\n\r\n"
                            "GET /index.html HTTP/1.1\r\nHost: t\r\nAccept-Encoding: gzip\r\n\r\n"));
    client.read_reply();
    client.read_reply();
    ASSERT_TRUE(server->log->has_line_ending(" 127.0.0.1 GET /index.html 200 11"))
        << ::testing::PrintToString(server->log->taken());
    for (const std::string& line : server->log->taken()) {
        for (const char c : line) {
            const auto byte = static_cast<unsigned char>(c);
            EXPECT_FALSE(byte < 0x20 || byte == 0x7f) << ::testing::PrintToString(line);
        }
    }
    const auto lines = server->log->taken();
    bool escaped = false;
    for (const std::string& line : lines) escaped = escaped || line.find("/\\x1b]2;x\\x07\\x1b[2J") != std::string::npos;
    EXPECT_TRUE(escaped) << ::testing::PrintToString(lines);
}

TEST(Summary, EachMinuteCountsRequestsAddressesRefusalsAndTallies) {
    testing::ScratchFolder folder;
    folder.write("site/index.html", "<p>page</p>");
    ServerOptions options;
    options.site = folder.path() / "site";
    options.summary_seconds = 1;
    options.routes.push_back({"POST", "/count", false, 64, [](const Request& request) {
        Response response;
        if (request.body == "new") response.tally = "results";
        return response;
    }});
    options.summary = [](const Summary& s) {
        std::string text = "requests " + std::to_string(s.requests) + ", addresses " + std::to_string(s.addresses) +
                           ", refused " + std::to_string(s.refused);
        for (const auto& [name, count] : s.tallies) text += ", " + name + " " + std::to_string(count);
        return text;
    };
    testing::RunningServer server(std::move(options), false);
    EXPECT_EQ(request(server.port, "GET", "/", "", "", "127.0.0.2")->status, 200);
    EXPECT_EQ(request(server.port, "GET", "/missing", "", "", "127.0.0.2")->status, 404);
    EXPECT_EQ(request(server.port, "POST", "/count", "", "new", "127.0.0.3")->status, 200);
    EXPECT_EQ(request(server.port, "POST", "/count", "", "again", "127.0.0.3")->status, 200);
    ASSERT_TRUE(server.log->has_line_ending(" requests 4, addresses 2, refused 1, results 1", 4))
        << ::testing::PrintToString(server.log->taken());
    // Quiet: the refusal has its line, the requests served none; and a
    // minute in which nothing was asked has no summary.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const auto lines = server.log->taken();
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_TRUE(lines[0].ends_with(" 127.0.0.2 GET /missing 404 10")) << lines[0];
}

// A terminal that stops reading (a teacher selecting text in it) holds up
// no request: the log waits on a thread of its own, and no line is lost.
TEST(Log, AStalledTerminalHoldsUpNoRequest) {
    testing::ScratchFolder folder;
    folder.write("site/index.html", "<p>page</p>");
    ServerOptions options;
    options.site = folder.path() / "site";
    options.log_requests = true;
    std::mutex lock;
    std::condition_variable reading;
    bool stalled = true;
    std::vector<std::string> written;
    options.log = [&](const std::string& line) {
        std::unique_lock held(lock);
        reading.wait(held, [&] { return !stalled; });
        written.push_back(line);
    };
    Listener listener(parse_listen_address("127.0.0.1"), 0, 64);
    const std::uint16_t port = listener.port();
    {
        Server server(std::move(listener), std::move(options));
        const auto start = Clock::now();
        for (int i = 0; i < 50; ++i) {
            const auto reply = request(port, "GET", "/?n=" + std::to_string(i));
            ASSERT_TRUE(reply) << i;
            EXPECT_EQ(reply->status, 200) << i;
        }
        EXPECT_LT(seconds_since(start), 5.0);
        {
            const std::lock_guard held(lock);
            stalled = false;
        }
        reading.notify_all();
    }  // stopped: every line written by now
    ASSERT_EQ(written.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        const std::string ending = " 127.0.0.1 GET /?n=" + std::to_string(i) + " 200 11";
        EXPECT_EQ(std::count_if(written.begin(), written.end(), [&](const std::string& line) {
                      return line.ends_with(ending);
                  }), 1) << ending;
    }
}

TEST(NewBuild, IsServedOnceCopiedInWithoutARestart) {
    testing::ScratchFolder folder;
    folder.write("site/index.html", "<p>old</p>");
    folder.write("site/gone.js", "1");
    ServerOptions options;
    options.site = folder.path() / "site";
    testing::RunningServer server(std::move(options));
    const auto first = request(server.port, "GET", "/");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->body, "<p>old</p>");
    // Copied over while the server runs: changed, added and removed files.
    folder.write("site/index.html", "<p>new build</p>");
    folder.write("site/sub/added.js", "2");
    std::filesystem::remove(folder.path() / "site/gone.js");
    const struct {
        const char* path;
        int status;
        const char* body;
    } cases[] = {
        {"/", 200, "<p>new build</p>"},
        {"/sub/added.js", 200, "2"},
        {"/gone.js", 404, "Not found\n"},
    };
    for (const auto& c : cases) {
        std::optional<testing::Reply> reply;
        for (int wait = 0; wait < 100; ++wait) {
            reply = request(server.port, "GET", c.path);
            if (reply && reply->status == c.status && reply->body == c.body) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(reply) << c.path;
        EXPECT_EQ(reply->status, c.status) << c.path;
        EXPECT_EQ(reply->body, c.body) << c.path;
    }
    // The old tag is no longer the file's.
    EXPECT_EQ(request(server.port, "GET", "/", "If-None-Match: " + first->header("etag") + "\r\n")->status, 200);
}

}  // namespace
}  // namespace souradnice::server
