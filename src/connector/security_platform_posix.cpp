#include "connector/security_platform.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <dlfcn.h>
#include <errmsg.h>

#include "connector/authentication_plugin.h"

namespace inventario {

namespace {

struct LibraryCloser {
    void operator()(void* library) const { dlclose(library); }
};
using Library = std::unique_ptr<void, LibraryCloser>;

// Fails the login as Connector/C fails a plugin that it cannot load; its error fields are public,
// and a plugin's error is kept when it returns CR_ERROR.
int cannot_load(MYSQL* mysql, const char* method, const char* reason)
{
    mysql->net.last_errno = CR_AUTH_PLUGIN_CANNOT_LOAD;
    std::snprintf(mysql->net.last_error, sizeof mysql->net.last_error,
                  "Plugin %s could not be loaded: %s", method, reason);
    std::memcpy(mysql->net.sqlstate, "HY000", sizeof mysql->net.sqlstate);
    return CR_ERROR;
}

// A plugin's init takes a va_list, as Connector/C passes it: here with no arguments.
int initialise(st_mysql_client_plugin_AUTHENTICATION& plugin, char* message, std::size_t size, ...)
{
    std::va_list none;
    va_start(none, size);
    const int failed = plugin.init(message, size, 0, none);
    va_end(none);
    return failed;
}

// Lets the plugin file of the method, from Debian's fixed, root-owned folder, do the login that
// the server asked for. The file stays mapped once loaded (RTLD_NODELETE), as the plugins that
// the library loads itself do, so a later login finds it at once.
int authenticate_from_file(const char* method, MYSQL_PLUGIN_VIO* vio, MYSQL* mysql)
{
    const std::string file = std::string{INVENTARIO_MARIADB_PLUGIN_DIR} + "/" + method + ".so";
    const Library library{dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)};
    if (!library) {
        return cannot_load(mysql, method, dlerror());
    }
    auto* plugin = static_cast<st_mysql_client_plugin_AUTHENTICATION*>(
        dlsym(library.get(), "_mysql_client_plugin_declaration_"));
    // The checks that Connector/C makes of a plugin that it loads, and the method's own name.
    constexpr int version = MYSQL_CLIENT_AUTHENTICATION_PLUGIN_INTERFACE_VERSION;
    if (plugin == nullptr || plugin->type != MYSQL_CLIENT_AUTHENTICATION_PLUGIN ||
        plugin->interface_version < version || (plugin->interface_version >> 8) > (version >> 8) ||
        plugin->name == nullptr || std::strcmp(plugin->name, method) != 0 ||
        plugin->authenticate_user == nullptr) {
        return cannot_load(mysql, method, "not a client authentication plugin of that name");
    }
    char message[MYSQL_ERRMSG_SIZE] = "";
    if (plugin->init != nullptr && initialise(*plugin, message, sizeof message) != 0) {
        return cannot_load(mysql, method, message);
    }
    const int outcome = plugin->authenticate_user(vio, mysql);
    if (plugin->deinit != nullptr) {
        plugin->deinit();
    }
    return outcome;
}

int authenticate_ed25519(MYSQL_PLUGIN_VIO* vio, MYSQL* mysql)
{
    return authenticate_from_file("client_ed25519", vio, mysql);
}
int authenticate_caching_sha2(MYSQL_PLUGIN_VIO* vio, MYSQL* mysql)
{
    return authenticate_from_file("caching_sha2_password", vio, mysql);
}
int authenticate_sha256(MYSQL_PLUGIN_VIO* vio, MYSQL* mysql)
{
    return authenticate_from_file("sha256_password", vio, mysql);
}

constexpr st_mysql_client_plugin_AUTHENTICATION
deferred(const char* name, int (*authenticate)(MYSQL_PLUGIN_VIO*, MYSQL*))
{
    return authentication_plugin(
        name, "Loads the method's plugin file when the server asks for the method", authenticate);
}

// Connector/C keeps pointers to registered plugins for the life of the process.
st_mysql_client_plugin_AUTHENTICATION deferred_ed25519 =
    deferred("client_ed25519", authenticate_ed25519);
st_mysql_client_plugin_AUTHENTICATION deferred_caching_sha2 =
    deferred("caching_sha2_password", authenticate_caching_sha2);
st_mysql_client_plugin_AUTHENTICATION deferred_sha256 =
    deferred("sha256_password", authenticate_sha256);

void register_deferred(MYSQL* connection, st_mysql_client_plugin_AUTHENTICATION& plugin)
{
    // Once registered, the stand-in serves its name for the process; registering it again
    // changes nothing.
    mysql_client_register_plugin(connection, reinterpret_cast<st_mysql_client_plugin*>(&plugin));
}

} // namespace

void lock_plugin_loading(MYSQL* connection, bool rsa_methods)
{
    // Debian builds these methods as plugins. Each has a stand-in of its name, which loads the
    // plugin file by that fixed name when a server asks for the method: a login that never needs
    // one maps no file, and nothing else a server names can be loaded.
    register_deferred(connection, deferred_ed25519);
    if (rsa_methods) {
        register_deferred(connection, deferred_caching_sha2);
        register_deferred(connection, deferred_sha256);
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
