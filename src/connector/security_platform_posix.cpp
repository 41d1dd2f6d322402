#include "connector/security_platform.h"

#include <connector_plugin.h>

namespace inventario {

void lock_plugin_loading(MYSQL* connection, bool rsa_methods)
{
    // Debian builds these methods as plugins in a fixed, root-owned folder; loaded from there by
    // their fixed names, they stay loaded for the process.
    mysql_optionsv(connection, MYSQL_PLUGIN_DIR, INVENTARIO_MARIADB_PLUGIN_DIR);
    mysql_client_find_plugin(connection, "client_ed25519", MYSQL_CLIENT_AUTHENTICATION_PLUGIN);
    if (rsa_methods) {
        mysql_client_find_plugin(connection, "caching_sha2_password",
                                 MYSQL_CLIENT_AUTHENTICATION_PLUGIN);
        mysql_client_find_plugin(connection, "sha256_password", MYSQL_CLIENT_AUTHENTICATION_PLUGIN);
    }
    // Any other name is looked up as "<folder>/<name>.so" (a name with a slash or dot is refused),
    // and nothing can exist below /dev/null. It also overrides $MARIADB_PLUGIN_DIR.
    mysql_optionsv(connection, MYSQL_PLUGIN_DIR, "/dev/null");
}

// OpenSSL checks the chain when a CA file or folder is given, and then only the chain; the system's
// roots are Debian's hashed folder, where OpenSSL's own default points.
bool verify_chain_only(MYSQL* connection, bool has_ca_file)
{
    return has_ca_file || mysql_optionsv(connection, MYSQL_OPT_SSL_CAPATH, "/etc/ssl/certs") == 0;
}

} // namespace inventario
