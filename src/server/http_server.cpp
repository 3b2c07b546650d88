/*
 * Serves HTTP through libmicrohttpd. One thread accepts connections, counts them against the
 * limits and hands them to the library's thread pool, whose callbacks build an Exchange per
 * request and answer it from a route or the static site. A second thread cuts requests that take
 * too long and logs a periodic summary; a third writes the log's lines. Connection counts,
 * summary, deferred requests and repeated notices each have a lock of their own in State. Stopping
 * goes in a fixed order: the accepting and ticking threads, the deferred requests, then the
 * daemon.
 */
#include "server/http_server.h"

#include <fcntl.h>
#include <linux/tcp.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "core/escape.h"
#include "server/request_target.h"

namespace souradnice::server {

namespace {

using Clock = std::chrono::steady_clock;

// HTTP header names are compared without regard to case. The casts matter: tolower is undefined
// for a negative char, which a byte above 127 can be.
bool same_name(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Who a connection comes from: the address as logged, and the shares it
// counts against (its address, and for IPv6 its /64 too).
struct Client {
    std::string shown;    // "192.168.1.21", "2001:db8::5"
    std::string address;  // its bytes
    std::string network;  // an IPv6 address's first 64 bits; empty for IPv4
};

// Called twice for a connection, by accept_loop() for admit() and by connection_event() for the
// later count_out(). Both calls must give the same address and network bytes, or a count would go
// up under one key and down under another.
Client client_of(const sockaddr* address) {
    Client client;
    if (!address) return {"?", "?", ""};
    sockaddr_in four{};
    const sockaddr* shown = address;
    socklen_t length = sizeof(sockaddr_in);
    if (address->sa_family == AF_INET6) {
        const auto* six = reinterpret_cast<const sockaddr_in6*>(address);
        const auto* bytes = reinterpret_cast<const char*>(six->sin6_addr.s6_addr);
        if (IN6_IS_ADDR_V4MAPPED(&six->sin6_addr)) {
            // An IPv4 client of a "::" socket is the IPv4 address it is.
            four.sin_family = AF_INET;
            std::memcpy(&four.sin_addr, bytes + 12, 4);
            shown = reinterpret_cast<const sockaddr*>(&four);
            // Four bytes, the same key a plain IPv4 socket gives, so a device has one share
            // however it arrives. The network stays empty and no /64 limit applies.
            client.address.assign(bytes + 12, 4);
        } else {
            length = sizeof(sockaddr_in6);
            client.address.assign(bytes, 16);
            client.network.assign(bytes, 8);
        }
    } else {
        client.address.assign(reinterpret_cast<const char*>(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr), 4);
    }
    char host[NI_MAXHOST];
    // NI_NUMERICHOST keeps this from asking a name server, which could hold up the accepting
    // thread.
    client.shown = ::getnameinfo(shown, length, host, sizeof host, nullptr, 0, NI_NUMERICHOST) == 0 ? host : "?";
    return client;
}

// What the server keeps of a connection from its start to its end.
struct Connection {
    Client client;
    std::string target;   // of a request begun but not yet handed to us
    int socket = -1;      // our own descriptor of its socket, for cutting it at the deadline
    // The request under way, for the deadline: the bytes received before it
    // began, when its first byte was seen, and whether it is whole.
    std::uint64_t received_before = 0;
    // Empty while the connection is idle between requests, when no deadline runs.
    std::optional<Clock::time_point> began;
    bool whole = false;
    bool cut = false;     // closed at the deadline
    bool told = false;    // and its log line written
};

// The kernel's count for the whole life of the connection, so it shows bytes the library has not
// yet handed on. On failure it is 0, which is not above received_before and so starts no deadline.
std::uint64_t bytes_received(int socket) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return 0;
    return info.tcpi_bytes_received;
}

// A deferred request's response, shared by its connection and its reply.
struct Pending {
    // Guards response. The reply may come from another thread, at the same moment as
    // answer_pending() or the resumed request.
    std::mutex lock;
    MHD_Connection* connection = nullptr;
    std::optional<Response> response;  // set once: by the reply, or as the server stops
};

// One request from its first call to its completion.
struct Exchange {
    std::shared_ptr<Pending> pending;  // while a deferred route answers
    Request request;
    const Route* route = nullptr;
    int refusal = 0;      // 400 or 405, answered when the request is whole
    std::string allowed;  // the methods a 405 names
    // Set by queue(). After it access() drops what is left of the body, and completed() logs the
    // status and size instead of "-".
    bool answered = false;
    int status = 0;
    std::uint64_t bytes = 0;
    bool gzip = false;
    std::string note;     // why a handler failed or refused
    std::string tally;    // what the handler counted it as
};

// Uses localtime_r because the library's threads, the accepter, the ticker and the log's writer
// can be here at once, and localtime would share one buffer among them.
std::string clock_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

// Each text that is not empty starts with a space, as completed() appends it straight to the
// status and size: "200 512" becomes "200 512 timed out".
const char* termination_text(MHD_RequestTerminationCode code) {
    switch (code) {
    case MHD_REQUEST_TERMINATED_COMPLETED_OK: return "";
    case MHD_REQUEST_TERMINATED_TIMEOUT_REACHED: return " timed out";
    case MHD_REQUEST_TERMINATED_DAEMON_SHUTDOWN: return " server stopped";
    case MHD_REQUEST_TERMINATED_CLIENT_ABORT: return " closed by the client";
    case MHD_REQUEST_TERMINATED_READ_ERROR: return " closed by the client";
    case MHD_REQUEST_TERMINATED_WITH_ERROR: return " failed";
    }
    return " failed";
}

// The texts are literals, so queue_text() may view them and defer() copy them with no thought for
// their lifetime.
const char* reason(int status) {
    switch (status) {
    case 400: return "Bad request\n";
    case 404: return "Not found\n";
    case 405: return "Method not allowed\n";
    case 413: return "Request body too large\n";
    case 503: return "Service unavailable\n";
    default: return "Server error\n";
    }
}

// The log's lines, written in order by a thread of their own: a terminal
// that stops reading (a teacher selecting text in it) holds no request.
// Lines beyond a bound are counted instead, and the count written when the
// terminal reads again.
class LogQueue {
public:
    // Without a function to write with, no thread is started; push() then returns at once and the
    // destructor has nothing to join.
    explicit LogQueue(std::function<void(const std::string&)> write) : write_(std::move(write)) {
        if (write_) thread_ = std::thread([this] { run(); });
    }
    // Ends only after the lines still queued are written, so the destructor waits as long as the
    // terminal takes to accept them.
    ~LogQueue() {
        if (!thread_.joinable()) return;
        {
            const std::lock_guard lock(lock_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    void push(std::string line) {
        if (!write_) return;
        {
            const std::lock_guard lock(lock_);
            // The newest lines are the ones given up, so that those already queued keep their
            // order and memory stays bounded.
            if (lines_.size() >= 100000) {
                ++dropped_;
                return;
            }
            lines_.push_back(std::move(line));
        }
        wake_.notify_one();
    }

private:
    void run() {
        std::unique_lock lock(lock_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !lines_.empty(); });
            std::deque<std::string> taken;
            // The whole queue is taken in one swap and written with the lock released. A slow
            // write_ therefore holds up this thread alone, while push() goes on filling the
            // emptied queue.
            taken.swap(lines_);
            const unsigned dropped = std::exchange(dropped_, 0);
            // Read under the same lock as the swap. Lines pushed while the last batch is being
            // written are found by the check at the loop's end and get another turn.
            const bool last = stopping_;
            lock.unlock();
            for (const std::string& line : taken) write_(line);
            // Comes after the batch because lines are dropped only while the queue is full, so
            // they are younger than those taken with the count.
            if (dropped) write_(clock_now() + " server: " + std::to_string(dropped) + " lines of the log left out");
            lock.lock();
            if (last && lines_.empty()) return;
        }
    }

    std::function<void(const std::string&)> write_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::string> lines_;
    unsigned dropped_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace

// Everything the server's threads share, held on the heap by Server so that the pointer given to
// the library's callbacks keeps its value. It has to outlive the daemon, whose stopping still runs
// those callbacks.
struct Server::State {
    ServerOptions options;
    StaticSite site;
    MHD_Daemon* daemon = nullptr;
    int listen_fd = -1;
    int wake = -1;  // an eventfd that ends the accepting and the ticking
    unsigned connection_limit = 0;
    unsigned network_limit = 0;
    std::thread accepter;
    std::thread ticker;
    LogQueue log_queue;

    // Members are initialized in their declared order: options takes over given first, then site
    // and log_queue read from options, as given has been moved from by then.
    explicit State(ServerOptions given)
        : options(std::move(given)), site(options.site), log_queue(options.log) {}

    void log(std::string line) { log_queue.push(std::move(line)); }

    void log_request(const std::string& client, std::string_view method, std::string_view target,
                     const std::string& outcome) {
        {
            // The count of a run of notices so far goes first, in its place in time.
            const std::lock_guard lock(repeats_lock);
            // repeats_lock is released before the line itself is logged. Method and target are the
            // client's own bytes, hence escape_controls on both before they reach a terminal.
            tell_repeats();
        }
        log(clock_now() + " " + client + " " + escape_controls(method) + " " + escape_controls(target) + " " +
            outcome);
    }

    // Connections: how many each address and each IPv6 /64 holds, and those open.

    std::mutex connections_lock;
    std::unordered_map<std::string, unsigned> per_address;
    std::unordered_map<std::string, unsigned> per_network;
    unsigned total = 0;
    // The connections alive, walked by check_deadlines(). While one is in the set,
    // connections_lock also guards its began, whole, cut, told and received_before, which the
    // ticker and the library's threads both use.
    std::unordered_set<Connection*> open;

    // Counts a new connection in, or says why it is refused.
    std::optional<std::string> admit(const Client& client) {
        const std::lock_guard lock(connections_lock);
        if (total >= connection_limit) return "refused: the server holds all it can";
        // Makes an entry of 0 for a new address. The reference stays good while per_network grows,
        // as that is another map.
        unsigned& address = per_address[client.address];
        if (address >= options.per_client) return "refused: already " + std::to_string(address) +
                                                  " connections from this address";
        if (!client.network.empty() && per_network[client.network] >= network_limit) {
            // Takes back the entry of 0 made above. Nothing was admitted, so no count_out() would
            // remove it and refused addresses would pile up in the map. The reference address is
            // not used after this.
            if (address == 0) per_address.erase(client.address);
            return "refused: already " + std::to_string(per_network[client.network]) +
                   " connections from its /64";
        }
        ++address;
        if (!client.network.empty()) ++per_network[client.network];
        ++total;
        return std::nullopt;
    }

    // Undoes one admit(), so it must run once for a connection that was counted in. Entries that
    // reach 0 are erased, which keeps the maps to addresses that hold a connection now.
    void count_out(const Client& client) {
        const std::lock_guard lock(connections_lock);
        if (const auto found = per_address.find(client.address); found != per_address.end() && --found->second == 0) {
            per_address.erase(found);
        }
        if (!client.network.empty()) {
            if (const auto found = per_network.find(client.network);
                found != per_network.end() && --found->second == 0) {
                per_network.erase(found);
            }
        }
        --total;
    }

    void accept_loop() {
        for (;;) {
            // wake is watched beside the listening socket because this poll has no timeout;
            // without it the thread could not be told to stop.
            pollfd waiting[2] = {{listen_fd, POLLIN, 0}, {wake, POLLIN, 0}};
            if (::poll(waiting, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (waiting[1].revents) return;
            // Every connection waiting, before looking again.
            for (;;) {
                sockaddr_storage address{};
                socklen_t length = sizeof address;
                // The inner loop is left only when accept4 fails, so listen_fd has to be
                // non-blocking: a blocking one would hold the thread here once the queue is empty,
                // deaf to wake.
                const int fd = ::accept4(listen_fd, reinterpret_cast<sockaddr*>(&address), &length,
                                         SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0) {
                    // Interrupted by a signal, or the client left before it was accepted; neither
                    // says anything about the next one waiting.
                    if (errno == EINTR || errno == ECONNABORTED) continue;
                    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                        notice(std::string("cannot take a connection: ") + std::strerror(errno));
                        // Left in the queue until a descriptor is free.
                        pollfd pause{wake, POLLIN, 0};
                        // The waiting connection keeps listen_fd readable, so going straight back
                        // to poll would spin. The pause waits 100 ms on wake instead, and a result
                        // above 0 means the server is stopping.
                        if (::poll(&pause, 1, 100) > 0) return;
                    }
                    // Also the ordinary way out, EAGAIN, when no more connections are waiting.
                    break;
                }
                const Client client = client_of(reinterpret_cast<const sockaddr*>(&address));
                if (const auto refused = admit(client)) {
                    ::close(fd);
                    count_refusal();
                    notice(client.shown + " " + *refused);
                    continue;
                }
                // The library closes the socket when it cannot take it.
                if (MHD_add_connection(daemon, fd, reinterpret_cast<const sockaddr*>(&address), length) != MHD_YES) {
                    count_out(client);
                    count_refusal();
                    notice(client.shown + " refused: " + std::strerror(errno));
                }
            }
        }
    }

    // The deadline: a request begun (its first byte seen) and not whole
    // within the timeout has its connection cut, however slowly its bytes
    // keep coming.
    void check_deadlines() {
        const auto now = Clock::now();
        const auto limit = std::chrono::seconds(options.timeout_seconds);
        const std::lock_guard lock(connections_lock);
        for (Connection* connection : open) {
            // A request that is whole is the handler's business and has no deadline. A socket
            // below 0 means the descriptor could not be duplicated, so there is nothing to measure
            // or cut.
            if (connection->whole || connection->cut || connection->socket < 0) continue;
            if (!connection->began) {
                // Catches a client that sends less than a request line, before uri_seen() can run.
                // With received_before at 700, a count of 701 starts the clock. It starts at the
                // tick that sees the byte, so up to about a quarter of a second late.
                if (bytes_received(connection->socket) > connection->received_before) connection->began = now;
                continue;
            }
            // Measured from the request's start and not from its last byte, which is what ends a
            // request sent a byte at a time; the library's own timeout starts again with activity.
            if (now - *connection->began >= limit) {
                ::shutdown(connection->socket, SHUT_RDWR);
                // The socket was shut down, not closed: that acts on the connection itself,
                // through whichever descriptor. The library then sees its end, closes its own
                // descriptor and runs the usual callbacks, which log the cut.
                connection->cut = true;
            }
        }
    }

    std::string cut_text() const {
        return "not whole within " + std::to_string(options.timeout_seconds) + " s";
    }

    // The summary.

    std::mutex summary_lock;
    unsigned requests = 0;
    unsigned refused = 0;
    std::unordered_set<std::string> addresses;
    std::map<std::string, unsigned> tallies;

    void count_refusal() {
        const std::lock_guard lock(summary_lock);
        ++refused;
    }

    void count_request(const Exchange& exchange, const Connection* owner, bool failed) {
        const std::lock_guard lock(summary_lock);
        ++requests;
        if (failed) ++refused;
        // An IPv6 device may change its address within its /64, so the network stands for it and
        // it is counted once.
        if (owner) addresses.insert(owner->client.network.empty() ? owner->client.address : owner->client.network);
        // A handler's tally is a label; requests with the same one are added up for the summary.
        if (!exchange.tally.empty()) ++tallies[exchange.tally];
    }

    void tell_summary() {
        Summary summary;
        {
            const std::lock_guard lock(summary_lock);
            // A quiet period leaves no line in the log.
            if (requests == 0 && refused == 0) return;
            summary.requests = std::exchange(requests, 0);
            summary.refused = std::exchange(refused, 0);
            summary.addresses = static_cast<unsigned>(addresses.size());
            addresses.clear();
            summary.tallies.swap(tallies);
        }
        // Called after the lock is released, so a slow summary function holds up no request being
        // counted. The counters start again from 0 even when no function is set, which keeps the
        // set of addresses from growing.
        if (options.summary) log(clock_now() + " " + options.summary(summary));
    }

    void tick_loop() {
        auto next_summary = Clock::now() + std::chrono::seconds(options.summary_seconds);
        for (;;) {
            pollfd waiting{wake, POLLIN, 0};
            // The timeout is the tick: 250 ms without a wake-up leads to one round of checks, and
            // a readable wake ends the thread.
            if (::poll(&waiting, 1, 250) > 0) return;
            check_deadlines();
            if (Clock::now() >= next_summary) {
                tell_summary();
                // Moved on from the planned time and not from now, so a late tick does not shift
                // the summaries after it.
                next_summary += std::chrono::seconds(options.summary_seconds);
            }
        }
    }

    // Requests.

    const Route* find_route(std::string_view path, std::string_view method, bool& path_known,
                            std::string& allowed) const {
        // The first route that fits path and method wins, so the order of options.routes decides
        // between a prefix and an exact path. The loop still visits the rest to complete allowed,
        // which begin() needs when the path is known but no route takes the method.
        const Route* found = nullptr;
        for (const Route& route : options.routes) {
            const bool matches = route.prefix ? path.starts_with(route.path) : path == route.path;
            if (!matches) continue;
            path_known = true;
            // A path under several routes of one method names it once.
            const auto allow = [&allowed](std::string_view name) {
                // Compares whole names between the separators. In "GET, HEAD" the first piece is 0
                // to 3 and the next starts at 5; there find gives npos, min makes it 9, and at
                // becomes 11, which ends the loop.
                for (std::size_t at = 0; at < allowed.size();) {
                    const std::size_t end = std::min(allowed.find(", ", at), allowed.size());
                    if (std::string_view(allowed).substr(at, end - at) == name) return;
                    at = end + 2;
                }
                allowed += (allowed.empty() ? "" : ", ") + std::string(name);
            };
            allow(route.method);
            if (route.method == "GET") allow("HEAD");
            // A GET route answers HEAD too; the library sends the headers and leaves out the body.
            if (!found && (route.method == method || (route.method == "GET" && method == "HEAD"))) found = &route;
        }
        return found;
    }

    // The one place where responses are handed to the library, so status and answered are recorded
    // for the log whatever the source. Headers must be added before queueing.
    MHD_Result queue(MHD_Connection* connection, Exchange& exchange, int status, MHD_Response* response,
                     const Headers& headers) {
        // MHD_NO makes the library close the connection; there is no response to send or release.
        if (!response) return MHD_NO;
        for (const auto& [name, value] : headers) MHD_add_response_header(response, name.c_str(), value.c_str());
        // Tells browsers to keep to the declared Content-Type instead of guessing one from the
        // bytes.
        MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
        const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(status), response);
        // Drops this function's own reference. A queued response is held by the library until it
        // has been sent.
        MHD_destroy_response(response);
        exchange.answered = true;
        exchange.status = status;
        return queued;
    }

    MHD_Result queue_text(MHD_Connection* connection, Exchange& exchange, int status, std::string_view body,
                          std::string_view type, Headers headers) {
        // Copied, because body usually views a Response that is gone when the calling function
        // returns, before the library has sent it.
        MHD_Response* response = MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()),
                                                                 MHD_RESPMEM_MUST_COPY);
        headers.emplace_back("Content-Type", std::string(type));
        exchange.bytes = body.size();
        return queue(connection, exchange, status, response, headers);
    }

    MHD_Result queue_error(MHD_Connection* connection, Exchange& exchange, int status, Headers headers = {}) {
        return queue_text(connection, exchange, status, reason(status), "text/plain; charset=utf-8",
                          std::move(headers));
    }

    MHD_Result serve_file(MHD_Connection* connection, Exchange& exchange) {
        const Request& request = exchange.request;
        const std::string* encodings = request.header("Accept-Encoding");
        const std::string* tags = request.header("If-None-Match");
        // A header that was not sent is passed as an empty string.
        SiteAnswer answer = site.answer(request.path, encodings ? *encodings : "", tags ? *tags : "");
        if (answer.status == 200) {
            MHD_Response* response = nullptr;
            if (answer.bytes) {
                // The bytes stay the index's, kept alive while they are sent.
                auto* kept = new std::shared_ptr<const std::string>(std::move(answer.bytes));
                response = MHD_create_response_from_buffer_with_free_callback_cls(
                    (*kept)->size(), const_cast<char*>((*kept)->data()),
                    [](void* cls) { delete static_cast<std::shared_ptr<const std::string>*>(cls); }, kept);
                if (!response) delete kept;
            } else {
                // The descriptor changes owner: a response made from it closes it when destroyed,
                // and without a response it has to be closed here.
                const int fd = answer.file.release();
                response = MHD_create_response_from_fd64(answer.size, fd);
                if (!response) ::close(fd);
            }
            // For the log and not for the client: a HEAD answer carries no body, so its size is
            // given as 0.
            exchange.bytes = request.method == "HEAD" ? 0 : answer.size;
            exchange.gzip = answer.gzip;
            return queue(connection, exchange, 200, response, answer.headers);
        }
        if (answer.status == 304 || answer.status == 301) {
            // Neither status needs a body here, only the headers the site gave; an empty buffer
            // has nothing to copy.
            MHD_Response* response = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
            return queue(connection, exchange, answer.status, response, answer.headers);
        }
        return queue_error(connection, exchange, answer.status, std::move(answer.headers));
    }

    MHD_Result queue_route(MHD_Connection* connection, Exchange& exchange, Response response) {
        // The note goes to the log alone, in parentheses after the status and size.
        if (!response.log_note.empty()) exchange.note = " (" + response.log_note + ")";
        exchange.tally = std::move(response.tally);
        return queue_text(connection, exchange, response.status, response.body, response.content_type,
                          std::move(response.headers));
    }

    MHD_Result call_route(MHD_Connection* connection, Exchange& exchange) {
        if (exchange.route->deferred) return defer(connection, exchange);
        Response response;
        try {
            // Runs on one of the library's threads, which serves other connections too, so a slow
            // handler holds those up. Long work belongs in a deferred route.
            response = exchange.route->handler(exchange.request);
        } catch (const std::exception& error) {
            // An exception must not run on into the library's C code. Its text goes into the log,
            // while the client gets the general text for 500.
            exchange.note = std::string(" (") + error.what() + ")";
            return queue_error(connection, exchange, 500);
        }
        return queue_route(connection, exchange, std::move(response));
    }

    // Deferred requests: suspended until their reply, which resumes them;
    // the server stopping answers those still waiting.
    std::mutex pending_lock;
    std::set<std::shared_ptr<Pending>> pending;
    bool stopping = false;

    // Runs twice for a request. The first time it suspends the connection and passes the handler a
    // reply; the reply resumes the connection, and the library calls access() again, which comes
    // back here through finish() and call_route() with exchange.pending set.
    MHD_Result defer(MHD_Connection* connection, Exchange& exchange) {
        if (exchange.pending) {  // resumed: the reply has come
            std::optional<Response> response;
            {
                const std::lock_guard lock(exchange.pending->lock);
                // Moving from an optional leaves it holding a moved-from value, not empty. A
                // second reply therefore still finds response set and is ignored; resetting it
                // here would let that reply resume the connection again.
                response = std::move(exchange.pending->response);
            }
            {
                const std::lock_guard lock(pending_lock);
                pending.erase(exchange.pending);
            }
            exchange.pending.reset();
            return queue_route(connection, exchange, std::move(*response));
        }
        auto waiting = std::make_shared<Pending>();
        waiting->connection = connection;
        {
            const std::lock_guard lock(pending_lock);
            // Checked under the lock that answer_pending() holds while setting it: a request is
            // either in the set in time to be answered there, or is refused here.
            if (stopping) return queue_error(connection, exchange, 503);
            pending.insert(waiting);
        }
        exchange.pending = waiting;
        // Must come before the handler is called, as the reply may arrive from another thread
        // before the handler has even returned, and resuming has to find the connection suspended.
        MHD_suspend_connection(connection);
        Reply reply = [waiting](Response response) {
            // The reply holds the Pending and not the Exchange, which is deleted when the request
            // completes. Only the first answer counts; a later one returns before touching the
            // connection, which may be gone.
            const std::lock_guard lock(waiting->lock);
            if (waiting->response) return;
            waiting->response = std::move(response);
            MHD_resume_connection(waiting->connection);
        };
        try {
            exchange.route->deferred(exchange.request, reply);
        } catch (const std::exception& error) {
            // A handler that threw is answered through the same reply as one that succeeded. If it
            // had replied before throwing, that first answer stands.
            Response failed;
            failed.status = 500;
            failed.body = reason(500);
            failed.log_note = error.what();
            reply(std::move(failed));
        }
        // Nothing is queued yet; the library accepts that from a suspended connection.
        return MHD_YES;
    }

    // Every request still waiting answered 503 (or closed by the stop),
    // and its reply, should it come later, ignored.
    void answer_pending() {
        const std::lock_guard lock(pending_lock);
        stopping = true;
        for (const auto& waiting : pending) {
            // Taken while pending_lock is held. defer() takes the two one after the other and the
            // reply takes just this one, so the order cannot deadlock; keep it so. A resumed
            // request waits for pending_lock before erasing itself, which leaves the loop's
            // iterator valid.
            const std::lock_guard one(waiting->lock);
            if (waiting->response) continue;
            Response stopped;
            stopped.status = 503;
            stopped.body = reason(503);
            stopped.log_note = "server stopped";
            waiting->response = std::move(stopped);
            MHD_resume_connection(waiting->connection);
        }
    }

    // The first call: what the request is and who answers it. Only a body
    // too long is answered at once (and its connection closed); all else
    // after the request is whole, so that the connection can stay open.
    MHD_Result begin(MHD_Connection* connection, const char* url, const char* method, Exchange& exchange) {
        // access() has already put the client and the target from uri_seen() into the request. A
        // refusal noted here is sent by finish().
        Request& request = exchange.request;
        request.method = method;
        MHD_get_connection_values(connection, MHD_HEADER_KIND, [](void* cls, MHD_ValueKind, const char* key,
                                                                  const char* value) {
            // A header without a value comes as null and is kept as an empty string.
            static_cast<Headers*>(cls)->emplace_back(key, value ? value : "");
            return MHD_YES;
        }, &request.headers);
        // The url argument comes without its query, so the query is taken from the target as it
        // was sent.
        const auto question = request.target.find('?');
        if (question != std::string::npos) {
            request.query = parse_query(std::string_view(request.target).substr(question + 1));
        }
        // The path comes as it was sent (the unescaping is ours, once).
        auto path = percent_decode(url);
        if (!path || !site_names(*path)) {
            exchange.refusal = 400;
            return MHD_YES;
        }
        request.path = std::move(*path);

        bool path_known = false;
        std::string allowed;
        exchange.route = find_route(request.path, request.method, path_known, allowed);
        if (exchange.route) {
            const std::string* length = request.header("Content-Length");
            // The length is judged before any of the body is read. Eighteen digits fit in 64 bits,
            // so the conversion cannot overflow; a longer number is refused unread. A request
            // without this header has its body measured in access() as it arrives.
            if (length && (length->size() > 18 ||
                           std::strtoull(length->c_str(), nullptr, 10) > exchange.route->max_body)) {
                return queue_error(connection, exchange, 413);
            }
        } else if (path_known) {
            // The path exists under other methods, which the 405 lists in Allow. A path without a
            // route falls to the static site, which takes GET and HEAD.
            exchange.refusal = 405;
            exchange.allowed = allowed;
        } else if (request.method != "GET" && request.method != "HEAD") {
            exchange.refusal = 405;
            exchange.allowed = "GET, HEAD";
        }
        return MHD_YES;
    }

    // The last call, the request whole.
    MHD_Result finish(MHD_Connection* connection, Exchange& exchange) {
        if (auto* owner = connection_of(connection)) {
            // Ends the deadline for this request: the time a handler or a deferred reply takes is
            // not the client's.
            const std::lock_guard lock(connections_lock);
            owner->whole = true;
        }
        if (exchange.refusal == 405) return queue_error(connection, exchange, 405, {{"Allow", exchange.allowed}});
        if (exchange.refusal) return queue_error(connection, exchange, exchange.refusal);
        if (exchange.route) return call_route(connection, exchange);
        return serve_file(connection, exchange);
    }

    // MHD's callbacks.

    static MHD_Result access(void* cls, MHD_Connection* connection, const char* url, const char* method,
                             const char*, const char* upload_data, size_t* upload_data_size, void** con_cls) {
        // The library calls this several times for a request: first with *con_cls null and the
        // headers read, then once for each piece of body, and at last with a size of 0. A resumed
        // deferred request comes once more in that last form.
        auto& state = *static_cast<State*>(cls);
        auto* exchange = static_cast<Exchange*>(*con_cls);
        if (!exchange) {
            // Owned through *con_cls until completed() takes it back and deletes it.
            exchange = new Exchange;
            *con_cls = exchange;
            if (auto* owner = connection_of(connection)) {
                exchange->request.client = owner->client.shown;
                exchange->request.target = std::move(owner->target);
                // Emptied on purpose, as a moved-from string may hold anything. A target still
                // there when the connection ends tells connection_event() that the request never
                // came this far.
                owner->target.clear();
            }
            return state.begin(connection, url, method, *exchange);
        }
        if (exchange->answered) {
            *upload_data_size = 0;  // a body after an early answer is dropped
            return MHD_YES;
        }
        if (*upload_data_size > 0) {
            // A body is kept for a route only, and only up to its limit
            // (one sent in chunks, without a length, ends the connection).
            if (exchange->route && !exchange->refusal) {
                // With a limit of 1000 and 900 bytes held, a piece of 200 would make 1100 and ends
                // the connection before it is stored.
                if (exchange->request.body.size() + *upload_data_size > exchange->route->max_body) return MHD_NO;
                exchange->request.body.append(upload_data, *upload_data_size);
            }
            *upload_data_size = 0;
            return MHD_YES;
        }
        return state.finish(connection, *exchange);
    }

    // Gives what connection_event() stored when the connection started, or null if there is
    // nothing.
    static Connection* connection_of(MHD_Connection* connection) {
        const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        return info ? static_cast<Connection*>(info->socket_context) : nullptr;
    }

    static void completed(void* cls, MHD_Connection* connection, void** con_cls, MHD_RequestTerminationCode code) {
        auto& state = *static_cast<State*>(cls);
        std::unique_ptr<Exchange> exchange(static_cast<Exchange*>(*con_cls));
        *con_cls = nullptr;
        // access() never ran for this request; connection_event() logs it when the connection
        // closes.
        if (!exchange) return;
        Connection* owner = connection_of(connection);
        bool cut = false;
        if (owner) {
            // Ready for its next request, whose bytes are those after these.
            const std::lock_guard lock(state.connections_lock);
            cut = owner->cut;
            // The line written below covers the cut, so connection_event() does not write a second
            // one.
            owner->told = cut;
            owner->whole = false;
            owner->began.reset();
            // The new baseline for an idle connection. If 700 bytes have come so far, the count
            // stays at 700 until the next request's first byte, and only then does the deadline
            // begin.
            if (owner->socket >= 0) owner->received_before = bytes_received(owner->socket);
        }
        std::string outcome = exchange->answered ? std::to_string(exchange->status) : "-";
        if (exchange->answered) {
            outcome.append(" ").append(std::to_string(exchange->bytes));
            if (exchange->gzip) outcome.append(" gzip");
        }
        // A cut has to be named by us: the library sees just a socket that ended, and its own code
        // would blame the client.
        outcome.append(cut ? " " + state.cut_text() : termination_text(code)).append(escape_controls(exchange->note));
        // A client that leaves while a 200 answer is being sent is not counted as a failure,
        // though the line, if written, says it closed. Failed requests are logged even when
        // log_requests is off.
        const bool failed = cut || !exchange->answered || exchange->status >= 400 ||
                            code == MHD_REQUEST_TERMINATED_TIMEOUT_REACHED || code == MHD_REQUEST_TERMINATED_WITH_ERROR;
        state.count_request(*exchange, owner, failed);
        if (state.options.log_requests || failed) {
            state.log_request(exchange->request.client, exchange->request.method, exchange->request.target, outcome);
        }
    }

    // Runs as a connection starts and again as it ends, and owns the Connection between the two
    // through *socket_context.
    static void connection_event(void* cls, MHD_Connection* connection, void** socket_context,
                                 MHD_ConnectionNotificationCode code) {
        auto& state = *static_cast<State*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* address = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
            const MHD_ConnectionInfo* fd = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            auto* owner = new Connection;
            // Worked out anew from the address given to MHD_add_connection, since the library
            // carries no Client along; count_out() relies on it matching the one admitted.
            owner->client = client_of(address ? address->client_addr : nullptr);
            // Its own descriptor: the library may close and reuse its own
            // number while the deadline looks at this one.
            if (fd) owner->socket = ::fcntl(fd->connect_fd, F_DUPFD_CLOEXEC, 0);
            *socket_context = owner;
            const std::lock_guard lock(state.connections_lock);
            state.open.insert(owner);
            return;
        }
        std::unique_ptr<Connection> owner(static_cast<Connection*>(*socket_context));
        *socket_context = nullptr;
        if (!owner) return;
        {
            const std::lock_guard lock(state.connections_lock);
            // Out of the set before its descriptor is closed and the object deleted, because the
            // ticker walks the set under this lock and uses both.
            state.open.erase(owner.get());
        }
        if (owner->socket >= 0) ::close(owner->socket);
        state.count_out(owner->client);
        // A request line came, but not the rest of its request; or the
        // deadline cut a request before its headers were whole.
        if (!owner->target.empty() || (owner->cut && !owner->told)) {
            // Counted as refused but not as a request: count_request() has not run for it.
            state.count_refusal();
            state.log_request(owner->client.shown, "-", owner->target.empty() ? "-" : owner->target,
                              owner->cut ? "- " + state.cut_text() : "- closed before the request was complete");
        }
    }

    static void* uri_seen(void* cls, const char* uri, MHD_Connection* connection) {
        auto& state = *static_cast<State*>(cls);
        if (auto* owner = connection_of(connection)) {
            // Set without the lock, as the ticker does not look at target. It runs once the
            // request line is read, before the headers are whole.
            owner->target = uri ? uri : "";
            const std::lock_guard lock(state.connections_lock);
            // check_deadlines() may have seen the first bytes earlier; its time is then the right
            // start and is kept.
            if (!owner->began) owner->began = Clock::now();
        }
        // What is returned here becomes the request's first *con_cls, so it must be null for
        // access() to recognize its first call.
        return nullptr;
    }

    // The path is decoded by us, once, so that "%2e%2e" and "%00" are seen
    // for what they are; values are left as sent.
    static size_t keep_escapes(void*, MHD_Connection*, char* text) { return std::strlen(text); }

    static void library_message(void* cls, const char* format, va_list arguments) {
        char text[512];
        // Longer messages are cut to 511 characters, always with the ending zero.
        std::vsnprintf(text, sizeof text, format, arguments);
        std::string line = text;
        while (!line.empty() && line.back() == '\n') line.pop_back();
        // A client gone mid-request has its own line already (or, between
        // requests, needs none).
        if (line.starts_with("Connection socket is closed")) return;
        static_cast<State*>(cls)->notice(escape_controls(line));
    }

    // Notices (refusals, the library's messages), a run of the same one
    // within a few seconds told once with its count: a device opening 1,500
    // connections must not push everything else out of the teacher's window.
    std::mutex repeats_lock;
    std::string last_message;
    Clock::time_point last_told;
    unsigned repeats = 0;

    void notice(const std::string& message) {
        const std::lock_guard lock(repeats_lock);
        const auto now = Clock::now();
        // The five seconds run from the line last written and not from the last repeat, so a run
        // that goes on still shows up about every five seconds. Of 1,500 equal refusals within
        // that time, one is written at once and 1,499 are counted.
        if (message == last_message && now - last_told < std::chrono::seconds(5)) {
            ++repeats;
            return;
        }
        // Has to come before last_message changes, as the count is written with the old message.
        tell_repeats();
        log(clock_now() + " server: " + message);
        last_message = message;
        last_told = now;
    }

    // The caller holds repeats_lock. Taking it here as well would deadlock, since the mutex is not
    // recursive.
    void tell_repeats() {
        if (repeats == 0) return;
        log(clock_now() + " server: " + last_message + " (" + std::to_string(repeats) + " times more)");
        repeats = 0;
    }
};

// Gives the first header of that name, or null when it was not sent, which differs from one sent
// empty. The pointer is good as long as headers is left unchanged.
const std::string* Request::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (same_name(key, name)) return &value;
    }
    return nullptr;
}

// Unlike header names, query names must match exactly. When a name is repeated, the first one
// counts.
const std::string* Request::query_value(std::string_view name) const {
    for (const auto& [key, value] : query) {
        if (key == name) return &value;
    }
    return nullptr;
}

Server::Server(Listener listener, ServerOptions options) : state_(std::make_unique<State>(std::move(options))) {
    // For the whole process: writing to a socket the client has closed then gives an error instead
    // of ending the program.
    std::signal(SIGPIPE, SIG_IGN);
    State& state = *state_;
    // Every connection is two descriptors (the library's and the
    // deadline's): as many as the open-file limit leaves, with some kept for
    // the files being sent.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    const unsigned limit = files.rlim_cur == RLIM_INFINITY || files.rlim_cur > 1000000
                               ? 1000000u
                               : static_cast<unsigned>(files.rlim_cur);
    // An open-file limit of 1024 gives (1024 - 128) / 2 = 448 connections; one of 256 is halved
    // first and gives 64. It is at least 1.
    state.connection_limit = std::max(1u, (limit > 256 ? limit - 128 : limit / 2) / 2);
    const unsigned network = state.options.per_network ? state.options.per_network : state.options.per_client * 32;
    // One /64 gets at most a quarter of the connections, whatever is configured. With 448 in all
    // and 8 per address, the default 8 * 32 = 256 comes down to 112.
    state.network_limit = std::max(1u, std::min(network, state.connection_limit / 4));
    const unsigned threads = state.options.threads
                                 ? state.options.threads
                                 : std::clamp(std::thread::hardware_concurrency(), 2u, 16u);
    state.site.watch();
    state.wake = ::eventfd(0, EFD_CLOEXEC);
    if (state.wake < 0) throw std::runtime_error("the server's threads did not start");
    // No listening socket for the library, as accept_loop() brings it the connections. ITC lets
    // other threads wake its own for a connection added or resumed, and suspending, which defer()
    // needs, has to be allowed at the start.
    unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ERROR_LOG | MHD_USE_NO_LISTEN_SOCKET | MHD_USE_ITC |
                     MHD_ALLOW_SUSPEND_RESUME;
    state.daemon = MHD_start_daemon(
        flags, 0, nullptr, nullptr, &State::access, &state,
        MHD_OPTION_EXTERNAL_LOGGER, &State::library_message, &state,
        MHD_OPTION_THREAD_POOL_SIZE, threads,
        MHD_OPTION_CONNECTION_TIMEOUT, state.options.timeout_seconds,
        MHD_OPTION_CONNECTION_LIMIT, state.connection_limit,
        MHD_OPTION_NOTIFY_COMPLETED, &State::completed, &state,
        MHD_OPTION_NOTIFY_CONNECTION, &State::connection_event, &state,
        MHD_OPTION_URI_LOG_CALLBACK, &State::uri_seen, &state,
        MHD_OPTION_UNESCAPE_CALLBACK, &State::keep_escapes, &state,
        MHD_OPTION_END);
    if (!state.daemon) {
        ::close(state.wake);
        throw std::runtime_error("the server's threads did not start");
    }
    // Taken over only once the daemon runs; from here on the destructor closes it.
    state.listen_fd = listener.release();
    // The threads start last, as they use the limits, wake, the daemon and listen_fd, none of
    // which is set again while they run.
    state.accepter = std::thread([&state] { state.accept_loop(); });
    state.ticker = std::thread([&state] { state.tick_loop(); });
}

Server::~Server() {
    if (!state_ || !state_->daemon) return;
    State& state = *state_;
    const std::uint64_t one = 1;
    // Neither loop reads the eventfd, so this one write leaves it readable and ends both threads,
    // also when the accepter is in its pause.
    [[maybe_unused]] const auto written = ::write(state.wake, &one, sizeof one);
    // Joined before the daemon is stopped, because accept_loop() still hands it connections and
    // the ticker still looks at them.
    state.accepter.join();
    state.ticker.join();
    ::close(state.listen_fd);
    // Must come before MHD_stop_daemon, which requires that no connection is still suspended.
    state.answer_pending();
    // Closes the remaining connections and runs completed() and connection_event() for them, so
    // State and its locks must still be whole here.
    MHD_stop_daemon(state.daemon);
    ::close(state.wake);
    const std::lock_guard lock(state.repeats_lock);
    // The last run of notices has no later line to bring out its count. What is queued here is
    // written when State, and with it log_queue, is destroyed.
    state.tell_repeats();
}

}  // namespace souradnice::server
