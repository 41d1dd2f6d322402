#include "connector/address_failover.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include <connector_plugin.h>

#include "connector/login_deadline.h"
#include "connector/socket_layer.h"
#include "connector/tcp_addresses.h"

namespace inventario {

namespace {

using ConnectMethod = my_bool (*)(MARIADB_PVIO*, MA_PVIO_CINFO*);

ConnectMethod library_connect(MYSQL* connection);

// Connector/C's socket layer connects to the addresses of a name one after the other on one
// socket state, which after the first attempt believes the socket is non-blocking when the next
// one is not: every address after the first then waits the system's own time-out (two minutes
// and more on Linux) instead of the connect limit. Here each address is a connection of its own
// to the numeric address. The name stays in the connection (the library copies it from its own
// argument, not from this one), so TLS still checks the certificate against it.
my_bool connect_each_address(MARIADB_PVIO* pvio, MA_PVIO_CINFO* info)
{
    const ConnectMethod connect = library_connect(nullptr);
    if (info->type != PVIO_TYPE_SOCKET || info->host == nullptr) {
        return connect(pvio, info);
    }
    const std::vector<std::string> addresses = numeric_addresses(info->host, info->port);
    if (addresses.empty()) {
        // The library resolves again and reports the resolver's failure in its own words.
        return connect(pvio, info);
    }
    my_bool failed = 1;
    const std::size_t tried = std::min(addresses.size(), k_max_addresses_tried);
    for (const std::string& address : std::span{addresses}.first(tried)) {
        // A login out of time or cancelled tries no further address.
        if (login_given_up(pvio->mysql)) {
            break;
        }
        MA_PVIO_CINFO one = *info;
        one.host = address.c_str();
        // A failed attempt frees its socket state; the last one's error stays the connection's.
        failed = connect(pvio, &one);
        if (!failed) {
            break;
        }
    }
    return failed;
}

// Puts connect_each_address in place of the socket layer's connect; the layer's own connect, or
// null when the layer is not the one this was written for.
// At run time, not as a patch: our patches reach only the Windows build, and Linux uses Debian's.
ConnectMethod replace_socket_connect(MYSQL* connection)
{
    PVIO_METHODS* methods = socket_layer_methods(connection);
    if (methods == nullptr || methods->connect == nullptr) {
        return nullptr;
    }
    const ConnectMethod original = methods->connect;
    methods->connect = connect_each_address;
    return original;
}

// The socket layer's own connect, replaced on the first call (which needs a connection for the
// plugin lookup); the method table is the library's, shared by every connection of the process.
ConnectMethod library_connect(MYSQL* connection)
{
    static const ConnectMethod original = replace_socket_connect(connection);
    return original;
}

} // namespace

void connect_address_by_address(MYSQL* connection)
{
    library_connect(connection);
}

} // namespace inventario
