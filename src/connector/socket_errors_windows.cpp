#include "connector/socket_errors.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cerrno>

#include "base/os_error.h"

namespace inventario {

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

// Connector/C reads both, as after its own wait.
void set_socket_timeout_error()
{
    WSASetLastError(WSAETIMEDOUT);
    errno = ETIMEDOUT;
}

} // namespace inventario
