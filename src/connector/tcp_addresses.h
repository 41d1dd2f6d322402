#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "base/cancellation.h"

struct addrinfo;

namespace inventario {

// How a TCP connection attempt made with the system's own calls ended.
struct TcpAttempt {
    enum class Outcome { connected, unresolved, failed, cancelled };
    Outcome outcome = Outcome::failed;
    // The resolver's code when unresolved; the socket error code of the last address tried when
    // failed (that of an expired limit when it ran out), 0 when the host resolved to no address.
    int code = 0;
};

// What bounds an attempt: each address's time (0: the system's own), how many addresses are
// tried, and a cancellation (or none) that ends it at once.
struct TcpAttemptLimits {
    std::chrono::milliseconds each{0};
    std::size_t most_addresses = 1;
    const Cancellation* cancellation = nullptr;
};

// Connects to each address that the host resolves to, in order, the first most_addresses of
// them, each within its limit, until one accepts, and closes that connection again. Needs the
// socket library started (mysql_init does that on Windows).
TcpAttempt attempt_tcp_connection(const std::string& host, std::uint16_t port,
                                  const TcpAttemptLimits& limits);

// The numeric form of each address that the host resolves to for a TCP connection to the port,
// in the resolver's order; empty when it resolves to none or the resolver fails.
std::vector<std::string> numeric_addresses(const char* host, int port);

// The resolver's list (struct addrinfo on both platforms), freed with it.
struct AddressListFreer {
    void operator()(addrinfo* list) const;
};
using AddressList = std::unique_ptr<addrinfo, AddressListFreer>;

// Resolves the host for a TCP connection to the port with the hints that Connector/C resolves
// with, so that the order is the one it would try; numeric_only: the host must be a numeric
// address. The list, or the resolver's code (errno where the resolver says it is a system error).
std::expected<AddressList, int> resolve_tcp(const char* host, int port, bool numeric_only);

// The platform halves of the above.

// The code of a resolver's failure as resolve_tcp gives it: errno where the resolver says it is a
// system error.
int resolver_failure_code(int code);

// Connects to one numeric address within the milliseconds (-1: the system's own limit) or until
// the cancellation's handle is ready (-1: none), and closes the connection again: 0 when it was
// accepted, else the socket error code (that of an expired limit when the time ran out or the
// attempt was cancelled).
int connect_to_numeric_address(const std::string& address, int port, int milliseconds,
                               std::intptr_t cancellation);

} // namespace inventario
