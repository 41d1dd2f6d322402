#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <mysql.h>

namespace inventario {

// True for the socket error codes that mean a time limit ran out.
bool is_timeout_error(int code);

// The text of a host-name resolution error code as getaddrinfo returned it.
std::string resolver_error_text(int code);

// Clears the calling thread's socket error codes, so that those read after a call are its own.
void clear_socket_error();

// The calling thread's socket error code (errno / WSAGetLastError()).
int socket_error();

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

// Sets the calling thread's socket error code to that of an expired time limit.
void set_socket_timeout_error();

// Ends both directions of the connection, so that any read or write on the socket fails at once.
void shut_down_socket(my_socket socket);

// Waits until the socket is ready for what a non-blocking Connector/C call waits for
// (MYSQL_WAIT_READ, MYSQL_WAIT_WRITE, MYSQL_WAIT_EXCEPT), or until the milliseconds have passed
// (-1: no limit). The events that occurred, or MYSQL_WAIT_TIMEOUT with the socket error code of
// an expired limit set.
int wait_for_socket(my_socket socket, int events, int milliseconds);

// How a TCP connection attempt made with the system's own calls ended.
struct TcpAttempt {
    enum class Outcome { connected, unresolved, failed };
    Outcome outcome = Outcome::failed;
    // The resolver's code when unresolved; the socket error code of the last address tried when
    // failed, 0 when the host resolved to no address.
    int code = 0;
};

// Connects to each address that the host resolves to, in order, until one accepts, and closes
// that connection again. Needs the socket library started (mysql_init does that on Windows).
TcpAttempt attempt_tcp_connection(const std::string& host, std::uint16_t port);

// The numeric form of each address that the host resolves to for a TCP connection to the port,
// in the resolver's order; empty when it resolves to none or the resolver fails.
std::vector<std::string> numeric_addresses(const char* host, int port);

// Makes sure that no name a server sends loads a library: the plugins that the login may use are
// loaded (or compiled in) beforehand, and the connection's plugin folder holds nothing.
void lock_plugin_loading(MYSQL* connection, bool rsa_methods);

// Makes a TLS connection check that the server's certificate leads to a trusted root, without
// checking the host name: against the CA file when there is one, else the system's store.
bool verify_chain_only(MYSQL* connection, bool has_ca_file);

} // namespace inventario
