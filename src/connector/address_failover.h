#pragma once

#include <cstddef>

#include <mysql.h>

namespace inventario {

// The most addresses of one host name that a connection tries. Each address that does not answer
// costs the connect time limit, so a name that resolves to many dark addresses would otherwise
// hold the run for as many limits; a real cluster or failover name has a handful.
inline constexpr std::size_t k_max_addresses_tried = 16;

// Makes Connector/C's TCP connections try the addresses that the host resolves to one at a time,
// in order, each within the connect time limit, the first k_max_addresses_tried of them, while
// the connection keeps the host's name for the TLS host check. Takes effect for the whole process
// on the first call; later calls do nothing.
void connect_address_by_address(MYSQL* connection);

} // namespace inventario
