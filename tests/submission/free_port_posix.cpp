/*
 * Finds a free loopback port by binding an IPv4 TCP socket to port zero, which the
 * value-initialized address leaves unset, so the kernel picks the port, then reads it back with
 * getsockname.
 */
#include "free_port.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace inventario::testing {

int free_loopback_port()
{
    const int socket_fd = socket(AF_INET, SOCK_STREAM, 0);
    if (socket_fd < 0) {
        throw std::runtime_error("socket failed");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool ok = bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    getsockname(socket_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    // The socket is closed before the result is checked, so a failed bind or getsockname never
    // leaks the descriptor.
    close(socket_fd);
    if (!ok) {
        throw std::runtime_error("bind failed");
    }
    return ntohs(address.sin_port);
}

} // namespace inventario::testing
