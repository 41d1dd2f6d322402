/*
 * Finds a free loopback port the same way through Winsock. It starts Winsock, binds a TCP socket
 * to loopback port zero so the system picks a port, reads that port back, and then releases
 * everything.
 */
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
    // Both the socket and Winsock are released on success and on failure before any throw, so each
    // successful WSAStartup is paired with exactly one WSACleanup.
    closesocket(socket_handle);
    WSACleanup();
    if (!ok) {
        throw std::runtime_error("bind failed");
    }
    return ntohs(address.sin_port);
}

} // namespace inventario::testing
