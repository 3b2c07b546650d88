// The socket a class connects to: the address and port from the command
// line checked, bound and listening with a queue long enough for every
// pupil of a class at once, and the addresses it really serves on.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace souradnice::server {

// An address or port that cannot be one; the message says why, in English:
// the program shows it in the user's language (po/ holds each, as the
// translations test collects every BadArgument("...") there).
struct BadArgument : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The socket could not be bound or could not listen; error is errno.
struct ListenError : std::runtime_error {
    ListenError(const std::string& message, int error) : std::runtime_error(message), error(error) {}
    int error;
};

struct ListenAddress {
    sockaddr_storage address{};
    socklen_t length = 0;
    bool any = false;  // 0.0.0.0 or ::, every address of this computer
};

// A numeric IPv4 or IPv6 address ("192.168.1.20", "::", "[::1]",
// "fe80::1%eth0") or "localhost" (127.0.0.1). Throws BadArgument.
ListenAddress parse_listen_address(std::string_view text);

// A decimal port from 0 (any free port) to 65535. Throws BadArgument.
std::uint16_t parse_port(std::string_view text);

struct ServedUrl {
    std::string url;     // "http://192.168.1.20:8000/", IPv6 in brackets
    bool loopback;       // reachable from this computer only
};

class Listener {
public:
    // Throws ListenError.
    Listener(const ListenAddress& address, std::uint16_t port, int backlog);
    Listener(Listener&& other) noexcept;
    Listener& operator=(Listener&&) = delete;
    ~Listener();

    int fd() const { return fd_; }
    std::uint16_t port() const { return port_; }
    // Hands the socket over (to the server, which closes it).
    int release();

    // Every address this socket answers on: for 0.0.0.0 each interface's
    // IPv4 address, for :: (which takes IPv4 too) each IPv4 and IPv6 address
    // but the link-local ones a browser cannot open; others first, loopback last.
    std::vector<ServedUrl> urls() const;

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
    ListenAddress address_;
};

}  // namespace souradnice::server
