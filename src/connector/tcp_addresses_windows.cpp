/*
 * Windows side of the probe: a non-inheritable socket is made non-blocking and starts connecting,
 * and connect_outcome waits on an event tied to FD_CONNECT, together with the cancellation's event
 * when there is one. SocketCloser closes the socket on every return path. Resolver codes pass
 * through unchanged, since getaddrinfo on Windows already returns Windows Sockets codes.
 */
#include "connector/tcp_addresses.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include "connector/socket_calls.h"

namespace inventario {

namespace {

// Closes the socket when the attempt returns, whichever path it takes.
struct SocketCloser {
    SOCKET socket;
    ~SocketCloser() { closesocket(socket); }
};

// Waits for the connection attempt's outcome within the milliseconds, or for the cancellation:
// 0 when accepted, else the attempt's error code (WSAETIMEDOUT when it did not end in time).
int connect_outcome(SOCKET socket, int milliseconds, std::intptr_t cancellation)
{
    WSAEVENT ready = WSACreateEvent();
    if (ready == WSA_INVALID_EVENT) {
        return WSAGetLastError();
    }
    int code = WSAETIMEDOUT;
    if (WSAEventSelect(socket, ready, FD_CONNECT) == 0) {
        const WSAEVENT watched[2] = {ready, reinterpret_cast<WSAEVENT>(cancellation)};
        const DWORD woken = WSAWaitForMultipleEvents(
            cancellation != -1 ? 2 : 1, watched, FALSE,
            milliseconds >= 0 ? static_cast<DWORD>(milliseconds) : WSA_INFINITE, FALSE);
        WSANETWORKEVENTS happened{};
        // Only a wake by the socket's own event with FD_CONNECT recorded gives the attempt's real
        // code; a timeout or the cancellation leaves WSAETIMEDOUT.
        if (woken == WSA_WAIT_EVENT_0 && WSAEnumNetworkEvents(socket, ready, &happened) == 0 &&
            (happened.lNetworkEvents & FD_CONNECT) != 0) {
            code = happened.iErrorCode[FD_CONNECT_BIT];
        }
    } else {
        code = WSAGetLastError();
    }
    WSACloseEvent(ready);
    return code;
}

} // namespace

int resolver_failure_code(int code)
{
    return code;
}

int connect_to_numeric_address(const std::string& address, int port, int milliseconds,
                               std::intptr_t cancellation)
{
    const auto list = resolve_tcp(address.c_str(), port, true);
    if (!list) {
        return list.error();
    }
    const addrinfo* found = list->get();
    const SOCKET socket_handle =
        WSASocketW(found->ai_family, found->ai_socktype, found->ai_protocol, nullptr, 0,
                   WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket_handle == INVALID_SOCKET) {
        return WSAGetLastError();
    }
    const SocketCloser closer{socket_handle};
    if (!set_socket_blocking(socket_handle, false)) {
        return WSAGetLastError();
    }
    if (connect(socket_handle, found->ai_addr, static_cast<int>(found->ai_addrlen)) == 0) {
        return 0;
    }
    // WSAEWOULDBLOCK means the attempt is under way and its outcome must be waited for.
    if (const int code = WSAGetLastError(); code != WSAEWOULDBLOCK) {
        return code;
    }
    return connect_outcome(socket_handle, milliseconds, cancellation);
}

} // namespace inventario
