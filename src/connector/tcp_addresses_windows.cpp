#include "connector/tcp_addresses.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <memory>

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
        return {TcpAttempt::Outcome::unresolved, code};
    }
    const std::unique_ptr<addrinfo, AddressesFreer> addresses{found};
    int code = 0;
    for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
        const SOCKET socket_handle =
            WSASocketW(address->ai_family, address->ai_socktype, address->ai_protocol, nullptr, 0,
                       WSA_FLAG_NO_HANDLE_INHERIT);
        if (socket_handle == INVALID_SOCKET) {
            code = WSAGetLastError();
            continue;
        }
        const bool connected =
            connect(socket_handle, address->ai_addr, static_cast<int>(address->ai_addrlen)) == 0;
        code = WSAGetLastError();
        closesocket(socket_handle);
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
        if (getnameinfo(address->ai_addr, static_cast<socklen_t>(address->ai_addrlen), text,
                        sizeof text, nullptr, 0, NI_NUMERICHOST) == 0) {
            numeric.emplace_back(text);
        }
    }
    return numeric;
}

} // namespace inventario
