// Routes plug into the server beside the site's files: a route gets its
// whole request (path decoded, query, headers, body) and answers it; every
// other path stays a file of the site.
#include <gtest/gtest.h>

#include <stdexcept>

#include "server/http_server.h"
#include "http_client.h"
#include "site_fixture.h"

namespace souradnice::server {
namespace {

using testing::request;

// A new fixture is built for each test, so each has its own folder, port and log.
class Routes : public ::testing::Test {
protected:
    Routes() {
        site.write("index.html", "<p>page</p>");
        // This file lies beside the /api/results route, to show that a route claims its own path
        // and not the folder around it.
        site.write("api/file.txt", "a file where a route is");
        ServerOptions options;
        options.site = site.path();
        // The false makes the path match exactly, and 32 is the largest body in bytes: a body of
        // 33 is refused before this handler could answer 201.
        options.routes.push_back({"POST", "/api/results", false, 32, [](const Request& request) {
            Response response;
            response.status = 201;
            response.content_type = "application/json";
            response.body = "{\"got\":\"" + request.body + "\",\"from\":\"" + request.client + "\"}";
            response.headers.emplace_back("Cache-Control", "no-store");
            return response;
        }});
        // The true makes the path a prefix, so /teacher/7 and /teacher/x both come here. The
        // header is asked for in lower case and still finds X-PIN; an absent header or query value
        // is a null pointer, shown as "-".
        options.routes.push_back({"GET", "/teacher/", true, 0, [](const Request& request) {
            const std::string* pin = request.header("x-pin");
            const std::string* name = request.query_value("name");
            Response response;
            response.content_type = "text/plain";
            response.body = request.path + " " + (pin ? *pin : "-") + " " + (name ? *name : "-");
            return response;
        }});
        // The return type must be written out: with no return statement the lambda would be
        // deduced as void.
        options.routes.push_back({"GET", "/fails", false, 0, [](const Request&) -> Response {
            throw std::runtime_error("no database");
        }});
        // The options are moved away here, so every route has to be added before this line.
        server = std::make_unique<testing::RunningServer>(std::move(options));
    }

    // Declared before the server and so destroyed after it: the folder is removed only once the
    // server is gone.
    testing::ScratchFolder site;
    std::unique_ptr<testing::RunningServer> server;
};

TEST_F(Routes, AnswerWithTheirWholeRequest) {
    const auto posted = request(server->port, "POST", "/api/results", "", "3 of 4");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 201);
    EXPECT_EQ(posted->body, "{\"got\":\"3 of 4\",\"from\":\"127.0.0.1\"}");
    EXPECT_EQ(posted->header("content-type"), "application/json");
    EXPECT_EQ(posted->header("cache-control"), "no-store");

    // The handler sees the path whole, prefix included, with %20 already a space and the query
    // split off.
    const auto below = request(server->port, "GET", "/teacher/7%20A?name=Jan+Nov%C3%A1k", "X-PIN: 1234\r\n");
    ASSERT_TRUE(below);
    EXPECT_EQ(below->body, "/teacher/7 A 1234 Jan Nov\xc3\xa1k");
    // HEAD of a GET route: its headers, no body.
    const auto head = request(server->port, "HEAD", "/teacher/x");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
}

TEST_F(Routes, LeaveEveryOtherPathToTheSite) {
    EXPECT_EQ(request(server->port, "GET", "/")->body, "<p>page</p>");
    EXPECT_EQ(request(server->port, "GET", "/api/file.txt")->body, "a file where a route is");
    // Only the exact path of a route that is no prefix.
    EXPECT_EQ(request(server->port, "POST", "/api/results/more", "", "x")->status, 405);
    // A GET does not fall through to the site here: the path belongs to a POST route, so the
    // refusal names POST as what is allowed.
    EXPECT_EQ(request(server->port, "GET", "/api/results")->status, 405);
    EXPECT_EQ(request(server->port, "GET", "/api/results")->header("allow"), "POST");
    EXPECT_EQ(request(server->port, "POST", "/index.html", "", "x")->header("allow"), "GET, HEAD");
}

TEST_F(Routes, RefuseABodyOverTheLimitAndReportAFailure) {
    // One byte over the route's limit of 32.
    const auto long_body = request(server->port, "POST", "/api/results", "", std::string(33, 'x'));
    ASSERT_TRUE(long_body);
    EXPECT_EQ(long_body->status, 413);
    // Sent in chunks, without a length: the connection ends at the limit.
    testing::RawClient chunked(server->port);
    // The chunk size is hexadecimal: 21 is 2 * 16 + 1 = 33 bytes, again one over the limit.
    chunked.send("POST /api/results HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n"
                 "21\r\n" + std::string(33, 'x') + "\r\n0\r\n\r\n");
    EXPECT_FALSE(chunked.read_reply());
    const auto failed = request(server->port, "GET", "/fails");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 500);
    // The text of the exception goes to the log, in brackets at the end of the line.
    EXPECT_TRUE(server->log->has_line_ending(" 127.0.0.1 GET /fails 500 13 (no database)"))
        << ::testing::PrintToString(server->log->taken());
}

}  // namespace
}  // namespace souradnice::server
