#include "free_port.h"

#include <winsock2.h>

#include <stdexcept>

namespace inventario::testing {

int free_loopback_port()
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        throw std::runtime_error("WSAStartup failed");
    }
    const SOCKET socket_handle = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket_handle == INVALID_SOCKET) {
        WSACleanup();
        throw std::runtime_error("socket failed");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    const bool ok =
        bind(socket_handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(socket_handle, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    closesocket(socket_handle);
    WSACleanup();
    if (!ok) {
        throw std::runtime_error("bind failed");
    }
    return ntohs(address.sin_port);
}

LoopbackListener::LoopbackListener(int port)
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        return;
    }
    const SOCKET socket_handle = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket_handle == INVALID_SOCKET) {
        WSACleanup();
        return;
    }
    socket_ = static_cast<std::uintptr_t>(socket_handle);
    // Windows' SO_REUSEADDR would share a port that someone else holds: left off.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    listening_ = bind(socket_handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 listen(socket_handle, 8) == 0;
}

LoopbackListener::~LoopbackListener()
{
    if (socket_ != 0) {
        closesocket(static_cast<SOCKET>(socket_));
        WSACleanup();
    }
}

bool LoopbackListener::has_pending_connection() const
{
    if (!listening_) {
        return false;
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(static_cast<SOCKET>(socket_), &readable);
    timeval no_wait{0, 0};
    return select(0, &readable, nullptr, nullptr, &no_wait) == 1;
}

} // namespace inventario::testing
