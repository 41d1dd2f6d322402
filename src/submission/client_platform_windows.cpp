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

// Our Windows Connector/C has every plugin that we use compiled in and cannot load one from a
// file (scripts/build-connector-windows), so no folder needs locking here.
void lock_plugin_loading(MYSQL*, bool) {}

// Schannel checks the chain when a CA file is given; without one, our build reads a server
// certificate check of 2 as the chain against the Windows store without the host name.
bool verify_chain_only(MYSQL* connection, bool has_ca_file)
{
    const my_bool chain_only = 2;
    return has_ca_file ||
           mysql_optionsv(connection, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &chain_only) == 0;
}

} // namespace inventario
