#pragma once

#include <cstdint>

#include <mysql.h>

namespace inventario {

// Makes the connection report the operating system's own reason when a TCP connection attempt
// fails, rather than the code of the pending attempt.
void keep_connect_failure_reason(MYSQL* connection);

// Whether a login goes through Connector/C's non-blocking calls, whose waits are then ours; if
// not, its blocking calls, each read and write of which the socket's time limits then bound.
bool nonblocking_login();

// Sets the socket's time limit for each receive or send, in milliseconds (at least 1).
bool set_socket_time_limit(my_socket socket, bool receive, int milliseconds);

// Makes the socket's own calls wait for data, or return at once without it.
bool set_socket_blocking(my_socket socket, bool blocking);

// Ends both directions of the connection, so that any read or write on the socket fails at once.
void shut_down_socket(my_socket socket);

// Waits until the socket is ready for what a non-blocking Connector/C call waits for
// (MYSQL_WAIT_READ, MYSQL_WAIT_WRITE, MYSQL_WAIT_EXCEPT), until the milliseconds have passed
// (-1: no limit), or until the cancellation's handle is ready (-1: none; Cancellation::handle).
// The events that occurred, or MYSQL_WAIT_TIMEOUT with the socket error code of an expired limit
// set (also when cancelled, which the caller tells by the cancellation). With a cancellation, on
// Windows, a socket that the wait may wait to read from is blocking after it.
int wait_for_socket(my_socket socket, int events, int milliseconds,
                    std::intptr_t cancellation = -1);

} // namespace inventario
