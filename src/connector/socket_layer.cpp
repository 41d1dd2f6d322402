/*
 * Looks up Connector/C's pvio_socket plugin and returns its method table only when the plugin's
 * interface version matches the one these headers were compiled against.
 */
#include "connector/socket_layer.h"

namespace inventario {

PVIO_METHODS* socket_layer_methods(MYSQL* connection)
{
    auto* plugin = reinterpret_cast<MARIADB_PVIO_PLUGIN*>(
        mysql_client_find_plugin(connection, "pvio_socket", MARIADB_CLIENT_PVIO_PLUGIN));
    if (plugin == nullptr ||
        plugin->interface_version != MARIADB_CLIENT_PVIO_PLUGIN_INTERFACE_VERSION) {
        return nullptr;
    }
    return plugin->methods;
}

} // namespace inventario
