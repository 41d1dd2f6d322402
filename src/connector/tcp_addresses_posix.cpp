#include "connector/tcp_addresses.h"

#include <cerrno>
#include <memory>

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace inventario {

namespace {

struct AddressesFreer {
    void operator()(addrinfo* addresses) const { freeaddrinfo(addresses); }
};

} // namespace

TcpAttempt attempt_tcp_connection(const std::string& host, std::uint16_t port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    if (const int code = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
        code != 0) {
        return {TcpAttempt::Outcome::unresolved, code == EAI_SYSTEM ? errno : code};
    }
    const std::unique_ptr<addrinfo, AddressesFreer> addresses{found};
    int code = 0;
    for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
        const int socket_fd =
            socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (socket_fd < 0) {
            code = errno;
            continue;
        }
        const bool connected = connect(socket_fd, address->ai_addr, address->ai_addrlen) == 0;
        code = errno;
        close(socket_fd);
        if (connected) {
            return {TcpAttempt::Outcome::connected, 0};
        }
    }
    return {TcpAttempt::Outcome::failed, code};
}

std::vector<std::string> numeric_addresses(const char* host, int port)
{
    // The hints that Connector/C resolves with, so that the order is the one it would try.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, std::to_string(port).c_str(), &hints, &found) != 0) {
        return {};
    }
    const std::unique_ptr<addrinfo, AddressesFreer> addresses{found};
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

} // namespace inventario
