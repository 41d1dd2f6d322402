/*
 * POSIX side of the probe: a non-blocking, close-on-exec socket starts the connection,
 * wait_for_socket bounds the wait for it to become writable, and SO_ERROR then gives the outcome.
 */
#include "connector/tcp_addresses.h"

#include <cerrno>

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/unique_fd_posix.h"
#include "connector/socket_calls.h"

namespace inventario {

int resolver_failure_code(int code)
{
    // With EAI_SYSTEM the real cause is in errno, read here before any other call can change it.
    return code == EAI_SYSTEM ? errno : code;
}

int connect_to_numeric_address(const std::string& address, int port, int milliseconds,
                               std::intptr_t cancellation)
{
    const auto list = resolve_tcp(address.c_str(), port, true);
    if (!list) {
        return EINVAL;
    }
    const addrinfo* found = list->get();
    const unique_fd socket_fd{socket(
        found->ai_family, found->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, found->ai_protocol)};
    if (!socket_fd) {
        return errno;
    }
    if (connect(socket_fd.get(), found->ai_addr, found->ai_addrlen) == 0) {
        return 0;
    }
    if (errno != EINPROGRESS) {
        return errno;
    }
    // A timeout and a cancellation both report ETIMEDOUT; otherwise the socket's pending error, 0
    // on success, is the result.
    if (wait_for_socket(socket_fd.get(), MYSQL_WAIT_WRITE, milliseconds, cancellation) ==
        MYSQL_WAIT_TIMEOUT) {
        return ETIMEDOUT;
    }
    int pending = 0;
    socklen_t length = sizeof pending;
    if (getsockopt(socket_fd.get(), SOL_SOCKET, SO_ERROR, &pending, &length) != 0) {
        return errno;
    }
    return pending;
}

} // namespace inventario
