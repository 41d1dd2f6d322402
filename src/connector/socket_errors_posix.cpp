/*
 * On POSIX the socket error code is plain errno, so each call reads or writes it, and ETIMEDOUT
 * alone means a timeout.
 */
#include "connector/socket_errors.h"

#include <cerrno>

#include <netdb.h>

namespace inventario {

bool is_timeout_error(int code)
{
    return code == ETIMEDOUT;
}

std::string resolver_error_text(int code)
{
    return gai_strerror(code);
}

void clear_socket_error()
{
    errno = 0;
}

int socket_error()
{
    return errno;
}

void set_socket_timeout_error()
{
    errno = ETIMEDOUT;
}

} // namespace inventario
