#include "connector/security_platform.h"

namespace inventario {

// Our Windows Connector/C has every plugin that we use compiled in and cannot load one from a
// file (third_party/connector-c/01-no-plugin-files.patch), so no folder needs locking here.
void lock_plugin_loading(MYSQL*, bool) {}

// Schannel checks the chain when a CA file is given; without one, our build reads a server
// certificate check of 2 as the chain against the Windows store without the host name
// (third_party/connector-c/02-schannel-verify-chain-only.patch).
bool verify_chain_only(MYSQL* connection, bool has_ca_file)
{
    const my_bool chain_only = 2;
    return has_ca_file ||
           mysql_optionsv(connection, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &chain_only) == 0;
}

} // namespace inventario
