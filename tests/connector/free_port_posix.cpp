#include "free_port.h"

#include <netinet/in.h>
#include <poll.h>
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
    close(socket_fd);
    if (!ok) {
        throw std::runtime_error("bind failed");
    }
    return ntohs(address.sin_port);
}

LoopbackListener::LoopbackListener(int port)
{
    const int socket_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_fd < 0) {
        return;
    }
    socket_ = static_cast<std::uintptr_t>(socket_fd);
    const int on = 1;
    setsockopt(socket_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    listening_ = bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 listen(socket_fd, 8) == 0;
}

LoopbackListener::~LoopbackListener()
{
    if (socket_ != 0) {
        close(static_cast<int>(socket_));
    }
}

bool LoopbackListener::has_pending_connection() const
{
    pollfd watched{static_cast<int>(socket_), POLLIN, 0};
    return listening_ && poll(&watched, 1, 0) == 1 && (watched.revents & POLLIN) != 0;
}

} // namespace inventario::testing
