#pragma once

#include <connector_plugin.h>

namespace inventario {

// A login method of ours, registered with Connector/C under the method's name in place of the
// library's own; the library keeps a pointer to it for the life of the process.
constexpr st_mysql_client_plugin_AUTHENTICATION
authentication_plugin(const char* name, const char* description,
                      int (*authenticate)(MYSQL_PLUGIN_VIO*, MYSQL*))
{
    return {MYSQL_CLIENT_AUTHENTICATION_PLUGIN,
            MYSQL_CLIENT_AUTHENTICATION_PLUGIN_INTERFACE_VERSION,
            name,
            "inventario",
            description,
            {1, 0, 0},
            "GPL",
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            authenticate};
}

} // namespace inventario
