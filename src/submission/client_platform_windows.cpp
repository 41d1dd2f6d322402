#include "submission/client_platform.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cerrno>
#include <memory>

#include "base/os_error.h"

namespace inventario {

namespace {

struct AddressesFreer {
    void operator()(addrinfo* addresses) const { freeaddrinfo(addresses); }
};

} // namespace

// Connector/C's wait on Windows stores WSAETIMEDOUT, or ETIMEDOUT of the C library, for an
// expired limit.
bool is_timeout_error(int code)
{
    return code == WSAETIMEDOUT || code == ETIMEDOUT;
}

// getaddrinfo on Windows returns Windows Sockets codes, which the system's message table knows.
std::string resolver_error_text(int code)
{
    return os_error_text(code);
}

// Connector/C also copies socket codes into the C library's errno, and its messages show that.
void clear_socket_error()
{
    errno = 0;
    WSASetLastError(0);
}

int socket_error()
{
    return WSAGetLastError();
}

// Connector/C's wait on Windows already reports the socket's own error code.
void keep_connect_failure_reason(MYSQL*) {}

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

// Our Windows Connector/C has every plugin that we use compiled in and cannot load one from a
// file (third_party/connector-c/01-no-plugin-files.patch), so no folder needs locking here.
void lock_plugin_loading(MYSQL*, bool) {}

// Schannel checks the chain when a CA file is given; without one, our build reads a server
// certificate check of 2 as the chain against the Windows store without the host name
// (third_party/connector-c/02-schannel-verify-chain-only.patch).
bool verify_chain_only(MYSQL* connection, bool has_ca_file)
{
    const my_bool chain_only = 2;
    return has_ca_file ||
           mysql_optionsv(connection, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &chain_only) == 0;
}

} // namespace inventario
