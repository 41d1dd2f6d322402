#include "connector/client_platform.h"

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

// Connector/C's non-blocking calls do not take Schannel, and leave the socket non-blocking, where
// Schannel's handshake then fails at once ("server disconnected"). Schannel reads and writes
// through the socket layer, whose every read and write the login's deadline bounds.
bool nonblocking_login()
{
    return false;
}

// A limit of 0 would be none.
bool set_socket_time_limit(my_socket socket, bool receive, int milliseconds)
{
    const DWORD limit = static_cast<DWORD>(milliseconds);
    return setsockopt(socket, SOL_SOCKET, receive ? SO_RCVTIMEO : SO_SNDTIMEO,
                      reinterpret_cast<const char*>(&limit), sizeof limit) == 0;
}

bool set_socket_blocking(my_socket socket, bool blocking)
{
    u_long nonblocking = blocking ? 0 : 1;
    return ioctlsocket(socket, FIONBIO, &nonblocking) == 0;
}

// Connector/C reads both, as after its own wait.
void set_socket_timeout_error()
{
    WSASetLastError(WSAETIMEDOUT);
    errno = ETIMEDOUT;
}

void shut_down_socket(my_socket socket)
{
    shutdown(socket, SD_BOTH);
}

int wait_for_socket(my_socket socket, int events, int milliseconds)
{
    fd_set readable;
    fd_set writable;
    fd_set failed;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    if ((events & MYSQL_WAIT_READ) != 0) {
        FD_SET(socket, &readable);
    }
    if ((events & MYSQL_WAIT_WRITE) != 0) {
        FD_SET(socket, &writable);
    }
    // A failed connect() shows in the exception set on Windows.
    FD_SET(socket, &failed);
    timeval limit{milliseconds / 1000, (milliseconds % 1000) * 1000};
    const int ready =
        select(0, &readable, &writable, &failed, milliseconds >= 0 ? &limit : nullptr);
    if (ready == SOCKET_ERROR || ready == 0) {
        // Connector/C then reports these as the reason, as after its own wait.
        WSASetLastError(WSAETIMEDOUT);
        errno = ETIMEDOUT;
        return MYSQL_WAIT_TIMEOUT;
    }
    // Connector/C reads the socket's error itself once it is told the socket is ready.
    const bool error = FD_ISSET(socket, &failed) != 0;
    return (FD_ISSET(socket, &readable) != 0 || (error && (events & MYSQL_WAIT_READ) != 0)
                ? MYSQL_WAIT_READ
                : 0) |
           (FD_ISSET(socket, &writable) != 0 || (error && (events & MYSQL_WAIT_WRITE) != 0)
                ? MYSQL_WAIT_WRITE
                : 0) |
           (error && (events & MYSQL_WAIT_EXCEPT) != 0 ? MYSQL_WAIT_EXCEPT : 0);
}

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
