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

} // namespace inventario
