#include "connector/socket_calls.h"

#include <winsock2.h>

#include <cerrno>

namespace inventario {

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

void shut_down_socket(my_socket socket)
{
    shutdown(socket, SD_BOTH);
}

namespace {

// select() cannot watch an event: the socket's readiness becomes an event of its own
// (WSAEventSelect, which makes the socket non-blocking until it is made blocking again), waited
// for together with the cancellation's.
int wait_or_cancelled(my_socket socket, int events, int milliseconds, std::intptr_t cancellation)
{
    WSAEVENT ready = WSACreateEvent();
    if (ready == WSA_INVALID_EVENT) {
        return MYSQL_WAIT_TIMEOUT;
    }
    const long wanted = ((events & MYSQL_WAIT_READ) != 0 ? FD_READ | FD_CLOSE : 0) |
                        ((events & MYSQL_WAIT_WRITE) != 0 ? FD_WRITE | FD_CONNECT | FD_CLOSE : 0);
    int result = MYSQL_WAIT_TIMEOUT;
    if (WSAEventSelect(socket, ready, wanted) == 0) {
        const WSAEVENT both[2] = {ready, reinterpret_cast<WSAEVENT>(cancellation)};
        const DWORD woken = WSAWaitForMultipleEvents(
            2, both, FALSE, milliseconds >= 0 ? static_cast<DWORD>(milliseconds) : WSA_INFINITE,
            FALSE);
        WSANETWORKEVENTS happened{};
        if (woken == WSA_WAIT_EVENT_0 && WSAEnumNetworkEvents(socket, ready, &happened) == 0) {
            const bool closed = (happened.lNetworkEvents & FD_CLOSE) != 0;
            result = ((happened.lNetworkEvents & FD_READ) != 0 ||
                              (closed && (events & MYSQL_WAIT_READ) != 0)
                          ? MYSQL_WAIT_READ
                          : 0) |
                     ((happened.lNetworkEvents & (FD_WRITE | FD_CONNECT)) != 0 ||
                              (closed && (events & MYSQL_WAIT_WRITE) != 0)
                          ? MYSQL_WAIT_WRITE
                          : 0);
        }
        WSAEventSelect(socket, nullptr, 0);
    }
    WSACloseEvent(ready);
    if ((events & MYSQL_WAIT_READ) != 0) {
        set_socket_blocking(socket, true);
    }
    if (result == 0 || result == MYSQL_WAIT_TIMEOUT) {
        WSASetLastError(WSAETIMEDOUT);
        errno = ETIMEDOUT;
        return MYSQL_WAIT_TIMEOUT;
    }
    return result;
}

} // namespace

int wait_for_socket(my_socket socket, int events, int milliseconds, std::intptr_t cancellation)
{
    if (cancellation != -1) {
        return wait_or_cancelled(socket, events, milliseconds, cancellation);
    }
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

} // namespace inventario
