#include "connector/tcp_addresses.h"

#include <cerrno>
#include <memory>

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/unique_fd_posix.h"
#include "connector/socket_calls.h"

namespace inventario {

namespace {

struct AddressesFreer {
    void operator()(addrinfo* addresses) const { freeaddrinfo(addresses); }
};

using Addresses = std::unique_ptr<addrinfo, AddressesFreer>;

// The hints that Connector/C resolves with, so that the order is the one it would try.
addrinfo tcp_hints(int flags)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = flags;
    return hints;
}

} // namespace

std::expected<std::vector<std::string>, int> resolve_numeric_addresses(const char* host, int port)
{
    const addrinfo hints = tcp_hints(0);
    addrinfo* found = nullptr;
    if (const int code = getaddrinfo(host, std::to_string(port).c_str(), &hints, &found);
        code != 0) {
        return std::unexpected(code == EAI_SYSTEM ? errno : code);
    }
    const Addresses addresses{found};
    std::vector<std::string> numeric;
    for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
        char text[NI_MAXHOST];
        if (getnameinfo(address->ai_addr, address->ai_addrlen, text, sizeof text, nullptr, 0,
                        NI_NUMERICHOST) == 0) {
            numeric.emplace_back(text);
        }
    }
    return numeric;
}

int connect_to_numeric_address(const std::string& address, int port, int milliseconds,
                               std::intptr_t cancellation)
{
    const addrinfo hints = tcp_hints(AI_NUMERICHOST);
    addrinfo* found = nullptr;
    if (getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        return EINVAL;
    }
    const Addresses addresses{found};
    const unique_fd socket_fd{socket(
        found->ai_family, found->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, found->ai_protocol)};
    if (!socket_fd) {
        return errno;
    }
    if (connect(socket_fd.get(), found->ai_addr, found->ai_addrlen) == 0) {
        return 0;
    }
    if (errno != EINPROGRESS) {
        return errno;
    }
    if (wait_for_socket(socket_fd.get(), MYSQL_WAIT_WRITE, milliseconds, cancellation) ==
        MYSQL_WAIT_TIMEOUT) {
        return ETIMEDOUT;
    }
    int pending = 0;
    socklen_t length = sizeof pending;
    if (getsockopt(socket_fd.get(), SOL_SOCKET, SO_ERROR, &pending, &length) != 0) {
        return errno;
    }
    return pending;
}

} // namespace inventario
