#pragma once

#include <mysql.h>

namespace inventario {

// Makes Connector/C's TCP connections try the addresses that the host resolves to one at a time,
// in order, each within the connect time limit, while the connection keeps the host's name for
// the TLS host check. Takes effect for the whole process on the first call; later calls do
// nothing.
void connect_address_by_address(MYSQL* connection);

} // namespace inventario
