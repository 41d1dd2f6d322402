#pragma once

#include <connector_plugin.h>

namespace inventario {

// The method table of Connector/C's socket layer, which every TCP connection of the process
// shares, or null when the layer is not the one that our replacements were written for.
PVIO_METHODS* socket_layer_methods(MYSQL* connection);

} // namespace inventario
