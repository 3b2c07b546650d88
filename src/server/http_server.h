// The classroom's web server: the site's files to every pupil of a class at
// once, on libmicrohttpd's epoll threads. A connection idle (or a request
// left half-sent) for the timeout is closed, one client address holds at
// most a few connections, and each request leaves one line in the log.
//
// Further parts of the server are routes: a method and a path (or a path
// prefix) with a handler that gets the whole request, its body read, and
// returns the whole response. Routes are looked up before the site's files;
// a path no route takes is a file of the site (GET and HEAD only).
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/listener.h"
#include "server/static_site.h"

namespace souradnice::server {

struct Request {
    std::string method;
    std::string path;     // percent escapes decoded, checked ("/api/results")
    std::string target;   // as sent, query included, for messages
    std::string client;   // the client's address ("192.168.1.21", "::1")
    Headers headers;      // as sent
    std::vector<std::pair<std::string, std::string>> query;  // decoded
    std::string body;

    // A header's value (names compared without case); nullptr when absent.
    const std::string* header(std::string_view name) const;
    // The first value of a query name; nullptr when absent.
    const std::string* query_value(std::string_view name) const;
};

struct Response {
    int status = 200;
    std::string content_type = "text/plain; charset=utf-8";
    std::string body;
    Headers headers;
    std::string log_note;  // why a request was refused, added to its log line
};

// Called on one of the server's threads, several at once for several
// clients: what it shares must be guarded. An exception becomes a 500 and a
// line in the log.
using Handler = std::function<Response(const Request&)>;

// A handler that answers later: it is given the request and a reply to call
// once, from any thread, when the response is ready. Meanwhile the
// connection waits and the server's threads serve the others, so work that
// may wait (a disk, a lock) never holds up the site's files. The reply must
// come: a waiting connection is not timed out.
using Reply = std::function<void(Response)>;
using DeferredHandler = std::function<void(const Request&, Reply)>;

struct Route {
    std::string method;      // "GET" takes HEAD too
    std::string path;        // the decoded path it answers
    bool prefix = false;     // and every path below it ("/api/" takes "/api/x")
    std::size_t max_body = 64 * 1024;  // a longer body is refused (413)
    Handler handler;
    DeferredHandler deferred{};  // instead of handler, when set
};

struct ServerOptions {
    std::filesystem::path site;
    std::vector<Route> routes;
    unsigned timeout_seconds = 10;   // idle or half-sent connections closed after it
    unsigned per_client = 16;        // connections at once from one address
    unsigned threads = 4;
    // One line per request, without its newline; called under a lock.
    std::function<void(const std::string&)> log;
};

class Server {
public:
    // Serves on the listener's socket from now until destroyed. Throws
    // std::runtime_error when the site is no folder or the threads do not
    // start. Ignores SIGPIPE in the whole process, as a send to a closed
    // connection must fail rather than end the program.
    Server(Listener listener, ServerOptions options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace souradnice::server
