// A deferred route answers from another thread when its work is done; the
// connection waits meanwhile, and the server's threads go on serving the
// site. A server that stops answers those still waiting.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "http_client.h"
#include "server/http_server.h"
#include "site_fixture.h"

namespace souradnice::server {
namespace {

using testing::request;
using Clock = std::chrono::steady_clock;

// The replies handed out, for the test to give when it likes.
struct Held {
    std::mutex lock;
    std::vector<Reply> replies;

    std::size_t count() {
        const std::lock_guard guard(lock);
        return replies.size();
    }
    void answer_all(int status) {
        const std::lock_guard guard(lock);
        for (Reply& reply : replies) {
            Response response;
            response.status = status;
            response.body = "answered later";
            response.log_note = "held";
            reply(std::move(response));
        }
        replies.clear();
    }
};

std::unique_ptr<testing::RunningServer> serving(testing::ScratchFolder& site, std::shared_ptr<Held> held) {
    site.write("index.html", "<p>page</p>");
    ServerOptions options;
    options.site = site.path();
    options.threads = 2;
    options.routes.push_back({"POST", "/slow", false, 1024, {}, [held](const Request&, Reply reply) {
        const std::lock_guard guard(held->lock);
        held->replies.push_back(std::move(reply));
    }});
    options.routes.push_back({"GET", "/at-once", false, 0, {}, [](const Request& request, Reply reply) {
        Response response;
        response.body = "at once " + request.path;
        reply(std::move(response));
    }});
    return std::make_unique<testing::RunningServer>(std::move(options));
}

TEST(DeferredRoutes, WaitingRequestsHoldUpNoThreadAndAreAnsweredByTheirReply) {
    testing::ScratchFolder site;
    auto held = std::make_shared<Held>();
    auto server = serving(site, held);
    // More waiting requests than the server has threads.
    std::vector<std::future<std::optional<testing::Reply>>> waiting;
    for (int n = 0; n < 8; ++n) {
        waiting.push_back(std::async(std::launch::async, [&, n] {
            return request(server->port, "POST", "/slow", "", "x", ("127.0.6." + std::to_string(n + 1)).c_str());
        }));
    }
    for (int tries = 0; held->count() < 8 && tries < 500; ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(held->count(), 8u);
    const auto start = Clock::now();
    const auto page = request(server->port, "GET", "/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
    // A reply given at once, inside the handler, answers as well.
    const auto quick = request(server->port, "GET", "/at-once");
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick->body, "at once /at-once");

    std::thread([held] { held->answer_all(202); }).join();
    for (auto& w : waiting) {
        const auto reply = w.get();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 202);
        EXPECT_EQ(reply->body, "answered later");
    }
    EXPECT_TRUE(server->log->has_line_ending("POST /slow 202 14 (held)")) << ::testing::PrintToString(server->log->taken());
}

TEST(DeferredRoutes, AServerThatStopsAcknowledgesNoneWaitingAndIgnoresLateReplies) {
    testing::ScratchFolder site;
    auto held = std::make_shared<Held>();
    auto server = serving(site, held);
    auto waiting = std::async(std::launch::async, [&] { return request(server->port, "POST", "/slow", "", "x"); });
    for (int tries = 0; held->count() < 1 && tries < 500; ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(held->count(), 1u);
    server.reset();
    // Never acknowledged: a 503, or the connection closed with the server.
    const auto reply = waiting.get();
    if (reply) {
        EXPECT_EQ(reply->status, 503);
    }
    held->answer_all(200);  // after the server: nothing happens
}

}  // namespace
}  // namespace souradnice::server
