// A plain HTTP/1.1 client over one TCP connection, for the server's tests:
// bytes sent exactly as given (a half request, a path no browser would send),
// from a chosen loopback address, so that one test can be several clients.
#pragma once

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace souradnice::server::testing {

// Sends bytes over a TCP socket and parses what comes back into a status, headers and a body. A
// caller can hold a client and mix sends and reads on one connection, or call the request
// function, which connects, sends one request and reads one reply. Reads share one buffer:
// received bytes are appended, and each parsed reply is taken off the front, so anything beyond it
// waits for the next read. Once the stream has ended or failed, no later read receives more.
struct Reply {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;

    // The lookup is exact, so name must be in lower case. A missing header and an empty one both
    // give an empty string.
    std::string header(const std::string& name) const {
        const auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
};

class RawClient {
public:
    RawClient(std::uint16_t port, const char* from = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) throw std::runtime_error("socket");
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        // Binding before connecting fixes the source address the server sees. The local port stays
        // 0, so the kernel picks a free one.
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            ::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
            ::close(fd_);
            // A constructor that throws never reaches the destructor, hence the close just before.
            throw std::runtime_error("connect");
        }
    }
    // To a numeric IPv4 or IPv6 address ("192.168.1.20", "::1").
    RawClient(const std::string& host, std::uint16_t port) {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        // With both flags nothing is looked up: a host name fails here instead of going to DNS.
        hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
        addrinfo* found = nullptr;
        if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
            throw std::runtime_error("address " + host);
        }
        fd_ = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The result is kept because connect still reads the address list, which can be freed only
        // afterwards.
        const bool connected = fd_ >= 0 && ::connect(fd_, found->ai_addr, found->ai_addrlen) == 0;
        ::freeaddrinfo(found);
        if (!connected) {
            if (fd_ >= 0) ::close(fd_);
            throw std::runtime_error("connect " + host);
        }
    }
    // A copy would close the same descriptor a second time.
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;
    ~RawClient() { ::close(fd_); }

    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            // The kernel may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a
            // closed peer return false here instead of raising SIGPIPE, which would end the test
            // process.
            const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    // The next response; nothing when the connection closes (or nothing
    // whole comes within seconds). A HEAD's or 304's response has no body.
    std::optional<Reply> read_reply(bool head = false, double seconds = 5) {
        // One deadline covers headers and body together, so a slow trickle does not extend it.
        const auto end = deadline(seconds);
        std::size_t header_end;
        while ((header_end = buffer_.find("\r\n\r\n")) == std::string::npos) {
            if (!fill(end)) return std::nullopt;
        }
        Reply reply;
        const std::string head_text = buffer_.substr(0, header_end);
        buffer_.erase(0, header_end + 4);
        std::size_t line_end = head_text.find("\r\n");
        const std::string status_line = head_text.substr(0, line_end);
        // "HTTP/1.1 200" has 12 characters, with the status in the three from index 9.
        if (status_line.size() < 12 || !status_line.starts_with("HTTP/1.")) return std::nullopt;
        reply.status = std::stoi(status_line.substr(9, 3));
        // The text ends without its last line break, so the final header finds npos and ends the
        // loop after being stored.
        while (line_end != std::string::npos) {
            const std::size_t start = line_end + 2;
            line_end = head_text.find("\r\n", start);
            const std::string line = head_text.substr(start, line_end == std::string::npos ? std::string::npos
                                                                                            : line_end - start);
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string name = line.substr(0, colon);
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::size_t value = colon + 1;
            while (value < line.size() && line[value] == ' ') ++value;
            // A repeated header keeps its last value.
            reply.headers[name] = line.substr(value);
        }
        // An interim 1xx is returned as a reply of its own; the final response is left for the
        // next call.
        if (head || reply.status == 304 || reply.status / 100 == 1) return reply;
        const std::size_t length = std::stoul(reply.header("content-length").empty() ? "0"
                                                                                   : reply.header("content-length"));
        while (buffer_.size() < length) {
            if (!fill(end)) return std::nullopt;
        }
        reply.body = buffer_.substr(0, length);
        buffer_.erase(0, length);
        return reply;
    }

    // Whether the server closes this connection within seconds.
    bool closed_within(double seconds) {
        const auto end = deadline(seconds);
        // Bytes that arrive meanwhile stay in the buffer. The loop ends at the close or the
        // deadline, and closed_ tells which.
        while (fill(end)) {
        }
        return closed_;
    }

private:
    using Clock = std::chrono::steady_clock;
    static Clock::time_point deadline(double seconds) {
        return Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    }

    // More bytes into the buffer; false at the end of the stream or the deadline.
    bool fill(Clock::time_point end) {
        if (closed_) return false;
        // Recomputed on each call, and cut to whole milliseconds: with 0.6 ms left it is 0 and
        // counts as expired.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return false;
        pollfd waiting{fd_, POLLIN, 0};
        if (::poll(&waiting, 1, static_cast<int>(left)) <= 0) return false;
        char bytes[65536];
        const ssize_t got = ::recv(fd_, bytes, sizeof bytes, 0);
        // Zero is an orderly end, a negative result an error such as a reset; both mark the
        // connection closed for good.
        if (got <= 0) {
            closed_ = true;
            return false;
        }
        buffer_.append(bytes, static_cast<std::size_t>(got));
        return true;
    }

    int fd_ = -1;
    std::string buffer_;
    bool closed_ = false;
};

// One GET (or other request line) with extra header lines, its reply.
inline std::optional<Reply> request(std::uint16_t port, const std::string& method, const std::string& target,
                                    const std::string& headers = "", const std::string& body = "",
                                    const char* from = "127.0.0.1") {
    RawClient client(port, from);
    std::string text = method + " " + target + " HTTP/1.1\r\nHost: localhost\r\n" + headers;
    if (!body.empty()) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    // The result of send is not checked; the outcome shows in whether a reply can be read.
    client.send(text + "\r\n" + body);
    return client.read_reply(method == "HEAD");
}

}  // namespace souradnice::server::testing
