/*
 * Turns an address and a port given as text into a bound, listening socket, and tells the URLs it
 * can be reached at. The parsers throw BadArgument before any socket exists; Listener then owns
 * the descriptor until release hands it on. The flag any, set while parsing, later decides both
 * whether an IPv6 socket takes IPv4 and whether urls has to ask the network interfaces.
 */
#include "server/listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace souradnice::server {

namespace {

std::string numeric_host(const sockaddr* address, socklen_t length) {
    char host[NI_MAXHOST];
    if (::getnameinfo(address, length, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0) return {};
    return host;
}

socklen_t length_of(int family) {
    return family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

bool is_loopback(const sockaddr* address) {
    if (address->sa_family == AF_INET) {
        return (ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr) >> 24) == 127;
    }
    return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
}

std::string url_of(const sockaddr* address, socklen_t length, std::uint16_t port) {
    std::string host = numeric_host(address, length);
    if (address->sa_family == AF_INET6) {
        // A zone ("%eth0") is written "%25eth0" inside a URL.
        if (const auto percent = host.find('%'); percent != std::string::npos) host.insert(percent + 1, "25");
        // The brackets keep the address's own colons apart from the one before the port.
        host = "[" + host + "]";
    }
    return "http://" + host + ":" + std::to_string(port) + "/";
}

}  // namespace

ListenAddress parse_listen_address(std::string_view text) {
    if (text.empty()) throw BadArgument("an empty address");
    // AI_NUMERICHOST below forbids name lookup, so the one name accepted is replaced by its
    // address here.
    std::string host(text == "localhost" ? "127.0.0.1" : text);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
    addrinfo* found = nullptr;
    if (host.empty() || host.find_first_of(" \t") != std::string::npos ||
        ::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
        throw BadArgument("not an IPv4 or IPv6 address of this computer (such as 0.0.0.0, "
                          "192.168.1.20 or ::)");
    }
    ListenAddress address;
    std::memcpy(&address.address, found->ai_addr, found->ai_addrlen);
    address.length = found->ai_addrlen;
    ::freeaddrinfo(found);
    if (address.address.ss_family == AF_INET) {
        address.any = reinterpret_cast<sockaddr_in&>(address.address).sin_addr.s_addr == htonl(INADDR_ANY);
    } else {
        address.any = IN6_IS_ADDR_UNSPECIFIED(&reinterpret_cast<sockaddr_in6&>(address.address).sin6_addr);
    }
    return address;
}

// At most 5 digits keep value below 100000, so the sum cannot overflow; 70000 gets as far as the
// last test and is refused there. 0 is accepted and lets the system pick a free port.
std::uint16_t parse_port(std::string_view text) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string_view::npos) {
        throw BadArgument("not a port number from 0 to 65535");
    }
    unsigned value = 0;
    for (const char digit : text) value = value * 10 + static_cast<unsigned>(digit - '0');
    if (value > 65535) throw BadArgument("not a port number from 0 to 65535");
    return static_cast<std::uint16_t>(value);
}

Listener::Listener(const ListenAddress& address, std::uint16_t port, int backlog) : address_(address) {
    const int family = address.address.ss_family;
    fd_ = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) throw ListenError(std::strerror(errno), errno);
    const int on = 1;
    // A server started again at once finds its port free, connections of
    // the last run still closing or not.
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (family == AF_INET6) {
        // "::" takes IPv4 too; a single IPv6 address only itself.
        const int only = address.any ? 0 : 1;
        ::setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
    }
    sockaddr_storage bound = address.address;
    if (family == AF_INET) {
        reinterpret_cast<sockaddr_in&>(bound).sin_port = htons(port);
    } else {
        reinterpret_cast<sockaddr_in6&>(bound).sin6_port = htons(port);
    }
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&bound), address.length) != 0 || ::listen(fd_, backlog) != 0) {
        // Saved first, as close may change errno. The close is done here because a constructor
        // that throws gets no destructor call.
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        throw ListenError(std::strerror(error), error);
    }
    // With port 0 the system has just chosen one; reading it back gives port_ the real number for
    // urls.
    socklen_t length = sizeof bound;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &length);
    port_ = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in&>(bound).sin_port
                                    : reinterpret_cast<sockaddr_in6&>(bound).sin6_port);
}

// The source is left with -1, so only one of the two closes the socket.
Listener::Listener(Listener&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), port_(other.port_), address_(other.address_) {}

Listener::~Listener() {
    if (fd_ >= 0) ::close(fd_);
}

// The caller must close the descriptor from now on. urls still works, as it needs only the address
// and port.
int Listener::release() { return std::exchange(fd_, -1); }

std::vector<ServedUrl> Listener::urls() const {
    std::vector<ServedUrl> urls;
    const auto* own = reinterpret_cast<const sockaddr*>(&address_.address);
    if (!address_.any) {
        urls.push_back({url_of(own, address_.length, port_), is_loopback(own)});
        return urls;
    }
    const bool six = own->sa_family == AF_INET6;
    ifaddrs* interfaces = nullptr;
    // A failed query gives an empty list, not an error.
    if (::getifaddrs(&interfaces) != 0) return urls;
    for (const ifaddrs* at = interfaces; at; at = at->ifa_next) {
        const sockaddr* address = at->ifa_addr;
        if (!address || !(at->ifa_flags & IFF_UP)) continue;
        if (address->sa_family == AF_INET6) {
            const auto& six_address = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
            if (!six || IN6_IS_ADDR_LINKLOCAL(&six_address) || IN6_IS_ADDR_V4MAPPED(&six_address)) continue;
        } else if (address->sa_family != AF_INET) {
            continue;
        }
        ServedUrl served{url_of(address, length_of(address->sa_family), port_), is_loopback(address)};
        if (std::ranges::find(urls, served.url, &ServedUrl::url) == urls.end()) urls.push_back(served);
    }
    ::freeifaddrs(interfaces);
    // Addresses other devices may reach come first, each group in the system's order: loopback,
    // LAN, loopback becomes LAN, loopback, loopback.
    std::ranges::stable_partition(urls, [](const ServedUrl& url) { return !url.loopback; });
    return urls;
}

}  // namespace souradnice::server
