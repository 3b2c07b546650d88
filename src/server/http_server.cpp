#include "server/http_server.h"

#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>

#include "core/escape.h"
#include "server/request_target.h"

namespace souradnice::server {

namespace {

bool same_name(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// What the server keeps of a connection between its requests.
struct Connection {
    std::string client;
    std::string target;   // of a request begun but not yet handed to us
};

// A deferred request's response, shared by its connection and its reply.
struct Pending {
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
    bool answered = false;
    int status = 0;
    std::uint64_t bytes = 0;
    bool gzip = false;
    std::string note;     // why a handler failed or refused
};

std::string client_address(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr) return "?";
    const sockaddr* address = info->client_addr;
    sockaddr_in mapped{};
    socklen_t length = address->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    if (address->sa_family == AF_INET6) {
        // An IPv4 client of a "::" socket is logged as the IPv4 address it is.
        const auto* six = reinterpret_cast<const sockaddr_in6*>(address);
        if (IN6_IS_ADDR_V4MAPPED(&six->sin6_addr)) {
            mapped.sin_family = AF_INET;
            std::memcpy(&mapped.sin_addr, &six->sin6_addr.s6_addr[12], 4);
            address = reinterpret_cast<const sockaddr*>(&mapped);
            length = sizeof mapped;
        }
    }
    char host[NI_MAXHOST];
    if (::getnameinfo(address, length, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0) return "?";
    return host;
}

std::string clock_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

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

}  // namespace

struct Server::State {
    ServerOptions options;
    StaticSite site;
    MHD_Daemon* daemon = nullptr;
    std::mutex log_lock;

    explicit State(ServerOptions given) : options(std::move(given)), site(options.site) {}

    void log(const std::string& line) {
        if (!options.log) return;
        const std::lock_guard lock(log_lock);
        options.log(line);
    }

    void log_request(const std::string& client, std::string_view method, std::string_view target,
                     const std::string& outcome) {
        {
            // The library's count of a run so far goes first, in its place in time.
            const std::lock_guard lock(repeats_lock);
            tell_repeats();
        }
        log(clock_now() + " " + client + " " + escape_controls(method) + " " + escape_controls(target) + " " +
            outcome);
    }

    const Route* find_route(std::string_view path, std::string_view method, bool& path_known,
                            std::string& allowed) const {
        const Route* found = nullptr;
        for (const Route& route : options.routes) {
            const bool matches = route.prefix ? path.starts_with(route.path) : path == route.path;
            if (!matches) continue;
            path_known = true;
            allowed += (allowed.empty() ? "" : ", ") + route.method;
            if (route.method == "GET") allowed += ", HEAD";
            if (!found && (route.method == method || (route.method == "GET" && method == "HEAD"))) found = &route;
        }
        return found;
    }

    MHD_Result queue(MHD_Connection* connection, Exchange& exchange, int status, MHD_Response* response,
                     const Headers& headers) {
        if (!response) return MHD_NO;
        for (const auto& [name, value] : headers) MHD_add_response_header(response, name.c_str(), value.c_str());
        MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
        const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(status), response);
        MHD_destroy_response(response);
        exchange.answered = true;
        exchange.status = status;
        return queued;
    }

    MHD_Result queue_text(MHD_Connection* connection, Exchange& exchange, int status, std::string_view body,
                          std::string_view type, Headers headers) {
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
        SiteAnswer answer = site.answer(request.path, encodings ? *encodings : "", tags ? *tags : "");
        if (answer.status == 200) {
            const int fd = answer.file.release();
            MHD_Response* response = MHD_create_response_from_fd64(answer.size, fd);
            if (!response) ::close(fd);
            exchange.bytes = request.method == "HEAD" ? 0 : answer.size;
            exchange.gzip = answer.gzip;
            return queue(connection, exchange, 200, response, answer.headers);
        }
        if (answer.status == 304 || answer.status == 301) {
            MHD_Response* response = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
            return queue(connection, exchange, answer.status, response, answer.headers);
        }
        return queue_error(connection, exchange, answer.status, std::move(answer.headers));
    }

    MHD_Result queue_route(MHD_Connection* connection, Exchange& exchange, Response response) {
        if (!response.log_note.empty()) exchange.note = " (" + response.log_note + ")";
        return queue_text(connection, exchange, response.status, response.body, response.content_type,
                          std::move(response.headers));
    }

    MHD_Result call_route(MHD_Connection* connection, Exchange& exchange) {
        if (exchange.route->deferred) return defer(connection, exchange);
        Response response;
        try {
            response = exchange.route->handler(exchange.request);
        } catch (const std::exception& error) {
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

    MHD_Result defer(MHD_Connection* connection, Exchange& exchange) {
        if (exchange.pending) {  // resumed: the reply has come
            std::optional<Response> response;
            {
                const std::lock_guard lock(exchange.pending->lock);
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
            if (stopping) return queue_error(connection, exchange, 503);
            pending.insert(waiting);
        }
        exchange.pending = waiting;
        MHD_suspend_connection(connection);
        Reply reply = [waiting](Response response) {
            const std::lock_guard lock(waiting->lock);
            if (waiting->response) return;
            waiting->response = std::move(response);
            MHD_resume_connection(waiting->connection);
        };
        try {
            exchange.route->deferred(exchange.request, reply);
        } catch (const std::exception& error) {
            Response failed;
            failed.status = 500;
            failed.body = reason(500);
            failed.log_note = error.what();
            reply(std::move(failed));
        }
        return MHD_YES;
    }

    // Every request still waiting answered 503 (or closed by the stop),
    // and its reply, should it come later, ignored.
    void answer_pending() {
        const std::lock_guard lock(pending_lock);
        stopping = true;
        for (const auto& waiting : pending) {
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
        Request& request = exchange.request;
        request.method = method;
        MHD_get_connection_values(connection, MHD_HEADER_KIND, [](void* cls, MHD_ValueKind, const char* key,
                                                                  const char* value) {
            static_cast<Headers*>(cls)->emplace_back(key, value ? value : "");
            return MHD_YES;
        }, &request.headers);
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
            if (length && (length->size() > 18 ||
                           std::strtoull(length->c_str(), nullptr, 10) > exchange.route->max_body)) {
                return queue_error(connection, exchange, 413);
            }
        } else if (path_known) {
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
        if (exchange.refusal == 405) return queue_error(connection, exchange, 405, {{"Allow", exchange.allowed}});
        if (exchange.refusal) return queue_error(connection, exchange, exchange.refusal);
        if (exchange.route) return call_route(connection, exchange);
        return serve_file(connection, exchange);
    }

    // MHD's callbacks.

    static MHD_Result access(void* cls, MHD_Connection* connection, const char* url, const char* method,
                             const char*, const char* upload_data, size_t* upload_data_size, void** con_cls) {
        auto& state = *static_cast<State*>(cls);
        auto* exchange = static_cast<Exchange*>(*con_cls);
        if (!exchange) {
            exchange = new Exchange;
            *con_cls = exchange;
            if (auto* owner = connection_of(connection)) {
                exchange->request.client = owner->client;
                exchange->request.target = std::move(owner->target);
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
                if (exchange->request.body.size() + *upload_data_size > exchange->route->max_body) return MHD_NO;
                exchange->request.body.append(upload_data, *upload_data_size);
            }
            *upload_data_size = 0;
            return MHD_YES;
        }
        return state.finish(connection, *exchange);
    }

    static Connection* connection_of(MHD_Connection* connection) {
        const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        return info ? static_cast<Connection*>(info->socket_context) : nullptr;
    }

    static void completed(void* cls, MHD_Connection*, void** con_cls, MHD_RequestTerminationCode code) {
        auto& state = *static_cast<State*>(cls);
        std::unique_ptr<Exchange> exchange(static_cast<Exchange*>(*con_cls));
        *con_cls = nullptr;
        if (!exchange) return;
        std::string outcome = exchange->answered ? std::to_string(exchange->status) : "-";
        if (exchange->answered) {
            outcome.append(" ").append(std::to_string(exchange->bytes));
            if (exchange->gzip) outcome.append(" gzip");
        }
        outcome.append(termination_text(code)).append(escape_controls(exchange->note));
        state.log_request(exchange->request.client, exchange->request.method, exchange->request.target, outcome);
    }

    static void connection_event(void* cls, MHD_Connection* connection, void** socket_context,
                                 MHD_ConnectionNotificationCode code) {
        auto& state = *static_cast<State*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            *socket_context = new Connection{client_address(connection), {}};
            return;
        }
        std::unique_ptr<Connection> owner(static_cast<Connection*>(*socket_context));
        *socket_context = nullptr;
        // A request line came, but not the rest of its request.
        if (owner && !owner->target.empty()) {
            state.log_request(owner->client, "-", owner->target, "- closed before the request was complete");
        }
    }

    static void* uri_seen(void*, const char* uri, MHD_Connection* connection) {
        if (auto* owner = connection_of(connection)) owner->target = uri ? uri : "";
        return nullptr;
    }

    // The path is decoded by us, once, so that "%2e%2e" and "%00" are seen
    // for what they are; values are left as sent.
    static size_t keep_escapes(void*, MHD_Connection*, char* text) { return std::strlen(text); }

    static void library_message(void* cls, const char* format, va_list arguments) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, arguments);
        std::string line = text;
        while (!line.empty() && line.back() == '\n') line.pop_back();
        static_cast<State*>(cls)->library_line(escape_controls(line));
    }

    // The library's messages, a run of the same one within a few seconds
    // told once with its count: a device opening 1,500 connections must
    // not push the requests out of the teacher's window.
    std::mutex repeats_lock;
    std::string last_message;
    std::chrono::steady_clock::time_point last_told;
    unsigned repeats = 0;

    void library_line(const std::string& message) {
        const std::lock_guard lock(repeats_lock);
        const auto now = std::chrono::steady_clock::now();
        if (message == last_message && now - last_told < std::chrono::seconds(5)) {
            ++repeats;
            return;
        }
        tell_repeats();
        log(clock_now() + " server: " + message);
        last_message = message;
        last_told = now;
    }

    void tell_repeats() {
        if (repeats == 0) return;
        log(clock_now() + " server: " + last_message + " (" + std::to_string(repeats) + " times more)");
        repeats = 0;
    }
};

const std::string* Request::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (same_name(key, name)) return &value;
    }
    return nullptr;
}

const std::string* Request::query_value(std::string_view name) const {
    for (const auto& [key, value] : query) {
        if (key == name) return &value;
    }
    return nullptr;
}

Server::Server(Listener listener, ServerOptions options) : state_(std::make_unique<State>(std::move(options))) {
    std::signal(SIGPIPE, SIG_IGN);
    // Every connection is a descriptor: as many as the open-file limit
    // leaves, with some kept for the files being sent.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    const unsigned limit = files.rlim_cur == RLIM_INFINITY || files.rlim_cur > 1000000
                               ? 1000000u
                               : static_cast<unsigned>(files.rlim_cur);
    const unsigned connections = limit > 256 ? limit - 128 : limit / 2;
    State& state = *state_;
    const int fd = listener.fd();
    unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ERROR_LOG | MHD_ALLOW_SUSPEND_RESUME;
    state.daemon = MHD_start_daemon(
        flags, 0, nullptr, nullptr, &State::access, &state,
        MHD_OPTION_EXTERNAL_LOGGER, &State::library_message, &state,
        MHD_OPTION_LISTEN_SOCKET, fd,
        MHD_OPTION_THREAD_POOL_SIZE, std::max(1u, state.options.threads),
        MHD_OPTION_CONNECTION_TIMEOUT, state.options.timeout_seconds,
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, state.options.per_client,
        MHD_OPTION_CONNECTION_LIMIT, connections,
        MHD_OPTION_NOTIFY_COMPLETED, &State::completed, &state,
        MHD_OPTION_NOTIFY_CONNECTION, &State::connection_event, &state,
        MHD_OPTION_URI_LOG_CALLBACK, &State::uri_seen, &state,
        MHD_OPTION_UNESCAPE_CALLBACK, &State::keep_escapes, &state,
        MHD_OPTION_END);
    if (!state.daemon) throw std::runtime_error("the server's threads did not start");
    listener.release();  // the daemon closes it when it stops
}

Server::~Server() {
    if (state_ && state_->daemon) {
        // MHD_stop_daemon leaves a socket it was given open.
        const MHD_DaemonInfo* info = MHD_get_daemon_info(state_->daemon, MHD_DAEMON_INFO_LISTEN_FD);
        const int fd = info ? info->listen_fd : -1;
        state_->answer_pending();
        MHD_stop_daemon(state_->daemon);
        if (fd >= 0) ::close(fd);
        const std::lock_guard lock(state_->repeats_lock);
        state_->tell_repeats();
    }
}

}  // namespace souradnice::server
