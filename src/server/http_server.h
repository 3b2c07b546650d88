// The classroom's web server: the site's files to every pupil of a class at
// once, on libmicrohttpd's epoll threads, connections taken from the listen
// queue by a thread of their own as fast as they come. A connection idle
// for the timeout is closed, and so is one whose request (headers and body)
// is not whole within it; one client address holds at most a few
// connections, and an IPv6 /64 (where one device can have any number of
// addresses) at most a share of the server's. The log, written by a thread
// of its own so that no request waits for a terminal, has a line for each
// refusal and error, a summary a minute, and, when asked, one per request.
//
// Further parts of the server are routes: a method and a path (or a path
// prefix) with a handler that gets the whole request, its body read, and
// returns the whole response. Routes are looked up before the site's files;
// a path no route takes is a file of the site (GET and HEAD only).
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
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
    std::string tally;     // what it counts as in the log's summary ("results"), if anything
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

// What the server did in the last summary's time.
struct Summary {
    unsigned requests = 0;
    unsigned addresses = 0;   // clients that sent them (an IPv6 /64 counts once)
    unsigned refused = 0;     // connections and requests refused, cut or failed
    std::map<std::string, unsigned> tallies;  // by Response::tally
};

struct ServerOptions {
    std::filesystem::path site;
    std::vector<Route> routes;
    unsigned timeout_seconds = 10;   // idle connections, and requests not whole, closed after it
    unsigned per_client = 16;        // connections at once from one address
    // From one IPv6 /64 (a class on an IPv6 network shares one); 0: 32 times
    // per_client. Either way at most a quarter of all the server takes.
    unsigned per_network = 0;
    unsigned threads = 0;            // serving threads; 0: one per processor, 2 to 16
    // Each line of the log, without its newline, one call each, in order,
    // on the log's own thread.
    std::function<void(const std::string&)> log;
    bool log_requests = false;       // a line for every request, not only refusals and errors
    // The summary's line (without its time) every summary_seconds in which
    // something was asked; none when not set.
    std::function<std::string(const Summary&)> summary;
    unsigned summary_seconds = 60;
};

class Server {
public:
    // Serves on the listener's socket from now until destroyed, the site as
    // it is and as it becomes (a new build copied in is served once it is
    // whole). Throws std::runtime_error when the site is no folder or the
    // threads do not start. Ignores SIGPIPE in the whole process, as a send
    // to a closed connection must fail rather than end the program.
    Server(Listener listener, ServerOptions options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace souradnice::server
