#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace inventario {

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

} // namespace inventario
