#pragma once

#include <string>

namespace inventario {

// True for the socket error codes that mean a time limit ran out.
bool is_timeout_error(int code);

// The text of a host-name resolution error code as getaddrinfo returned it.
std::string resolver_error_text(int code);

// Clears the calling thread's socket error codes, so that those read after a call are its own.
void clear_socket_error();

// The calling thread's socket error code (errno / WSAGetLastError()).
int socket_error();

// Sets the calling thread's socket error code to that of an expired time limit.
void set_socket_timeout_error();

} // namespace inventario
