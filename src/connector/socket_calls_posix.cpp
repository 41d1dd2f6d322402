#include "connector/socket_calls.h"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

namespace inventario {

namespace {

// Connector/C's own wait reads the outcome of a non-blocking connect() with getsockopt but then
// reports errno, which still holds EINPROGRESS. This wait does the same poll and hands the
// socket's pending error over in errno, failing the wait so that the library reports it.
int wait_keeping_connect_error(my_socket socket, my_bool is_read, int timeout)
{
    pollfd watched{};
    watched.fd = socket;
    watched.events = is_read ? POLLIN : POLLOUT;
    int ready = 0;
    do {
        ready = poll(&watched, 1, timeout == 0 ? -1 : timeout);
    } while (ready == -1 && errno == EINTR);
    if (ready == 0) {
        errno = ETIMEDOUT;
        return 0;
    }
    if (ready > 0 && !is_read && (watched.revents & (POLLERR | POLLHUP)) != 0) {
        int pending = 0;
        socklen_t length = sizeof pending;
        if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &pending, &length) == 0 && pending != 0) {
            errno = pending;
            return -1;
        }
    }
    return ready;
}

} // namespace

void keep_connect_failure_reason(MYSQL* connection)
{
    mysql_optionsv(connection, MARIADB_OPT_IO_WAIT, wait_keeping_connect_error);
}

bool nonblocking_login()
{
    return true;
}

bool set_socket_time_limit(my_socket socket, bool receive, int milliseconds)
{
    const timeval limit{milliseconds / 1000, (milliseconds % 1000) * 1000};
    return setsockopt(socket, SOL_SOCKET, receive ? SO_RCVTIMEO : SO_SNDTIMEO, &limit,
                      sizeof limit) == 0;
}

bool set_socket_blocking(my_socket socket, bool blocking)
{
    const int flags = fcntl(socket, F_GETFL);
    return flags != -1 &&
           fcntl(socket, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

void shut_down_socket(my_socket socket)
{
    shutdown(socket, SHUT_RDWR);
}

int wait_for_socket(my_socket socket, int events, int milliseconds, std::intptr_t cancellation)
{
    pollfd watched[2]{};
    watched[0].fd = socket;
    watched[0].events = static_cast<short>(((events & MYSQL_WAIT_READ) != 0 ? POLLIN : 0) |
                                           ((events & MYSQL_WAIT_WRITE) != 0 ? POLLOUT : 0) |
                                           ((events & MYSQL_WAIT_EXCEPT) != 0 ? POLLPRI : 0));
    watched[1].fd = static_cast<int>(cancellation);
    watched[1].events = POLLIN;
    const nfds_t count = cancellation >= 0 ? 2 : 1;
    int ready = 0;
    do {
        ready = poll(watched, count, milliseconds);
    } while (ready == -1 && errno == EINTR);
    if (ready <= 0 || (count == 2 && watched[1].revents != 0)) {
        // Connector/C then reports errno as the reason, as after its own wait.
        errno = ETIMEDOUT;
        return MYSQL_WAIT_TIMEOUT;
    }
    const short revents = watched[0].revents;
    // An error or a hang-up ends the wait for either direction; Connector/C's next call sees it.
    const bool failed = (revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    return ((revents & POLLIN) != 0 || (failed && (events & MYSQL_WAIT_READ) != 0) ? MYSQL_WAIT_READ
                                                                                   : 0) |
           ((revents & POLLOUT) != 0 || (failed && (events & MYSQL_WAIT_WRITE) != 0)
                ? MYSQL_WAIT_WRITE
                : 0) |
           ((revents & POLLPRI) != 0 ? MYSQL_WAIT_EXCEPT : 0);
}

} // namespace inventario
