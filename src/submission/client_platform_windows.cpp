#include "submission/client_platform.h"

#include <winsock2.h>

#include <cerrno>

#include "inventory/os_error.h"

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

// Connector/C's wait on Windows already reports the socket's own error code.
void keep_connect_failure_reason(MYSQL*) {}

} // namespace inventario
