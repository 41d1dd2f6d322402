#include "connector/connection_security.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <errmsg.h>

#include "base/ansi_code_page.h"
#include "base/files.h"
#include "base/os_error.h"
#include "connector/authentication_plugin.h"
#include "connector/security_platform.h"

namespace inventario {

namespace {

// Fails the login the way Connector/C fails a method it may not use, but with the method's real
// name: after an authentication switch the library's own message names the greeting's method.
// The error fields of MYSQL are public, and a plugin's error is kept when it returns CR_ERROR.
int refuse(MYSQL* mysql, const char* method)
{
    mysql->net.last_errno = CR_PLUGIN_NOT_ALLOWED;
    std::snprintf(mysql->net.last_error, sizeof mysql->net.last_error,
                  "Authentication plugin '%s' couldn't be found in restricted_auth plugin list.",
                  method);
    std::memcpy(mysql->net.sqlstate, "HY000", sizeof mysql->net.sqlstate);
    return CR_ERROR;
}

int refuse_clear_password(MYSQL_PLUGIN_VIO*, MYSQL* mysql)
{
    return refuse(mysql, k_clear_password_method.data());
}
int refuse_old_password(MYSQL_PLUGIN_VIO*, MYSQL* mysql)
{
    return refuse(mysql, k_old_password_method.data());
}
int refuse_dialog(MYSQL_PLUGIN_VIO*, MYSQL* mysql)
{
    return refuse(mysql, k_dialog_method.data());
}

constexpr st_mysql_client_plugin_AUTHENTICATION
stand_in(const char* name, int (*authenticate)(MYSQL_PLUGIN_VIO*, MYSQL*))
{
    return authentication_plugin(name, "Refuses a login method that would reveal the password",
                                 authenticate);
}

// Connector/C keeps pointers to registered plugins for the life of the process.
st_mysql_client_plugin_AUTHENTICATION clear_password_stand_in =
    stand_in(k_clear_password_method.data(), refuse_clear_password);
st_mysql_client_plugin_AUTHENTICATION old_password_stand_in =
    stand_in(k_old_password_method.data(), refuse_old_password);
st_mysql_client_plugin_AUTHENTICATION dialog_stand_in =
    stand_in(k_dialog_method.data(), refuse_dialog);

// Registers the stand-in; true when it is the plugin that Connector/C now uses for its name. A
// library with the real method built in (Debian's has mysql_old_password) keeps its own, which the
// allow-list then keeps out.
bool register_stand_in(MYSQL* connection, st_mysql_client_plugin_AUTHENTICATION& plugin)
{
    return mysql_client_register_plugin(connection,
                                        reinterpret_cast<st_mysql_client_plugin*>(&plugin)) ==
           reinterpret_cast<st_mysql_client_plugin*>(&plugin);
}

} // namespace

bool rsa_methods_allowed(const ConnectionOptions& options)
{
    switch (options.ssl_mode) {
    case SslMode::disabled:
        return options.server_public_key.has_value();
    case SslMode::required:
    case SslMode::verify_ca:
        return false;
    case SslMode::verify_identity:
        return true;
    }
    return false;
}

bool restrict_login_methods(MYSQL* connection, const ConnectionOptions& options)
{
    // Connector/C checks a name by substring search in this list, after looking the plugin up.
    std::string allowed = "mysql_native_password,client_ed25519";
    if (rsa_methods_allowed(options)) {
        allowed += ",";
        allowed += k_caching_sha2_method;
        allowed += ",";
        allowed += k_sha256_method;
    }
    for (auto* plugin : {&clear_password_stand_in, &old_password_stand_in, &dialog_stand_in}) {
        if (register_stand_in(connection, *plugin)) {
            allowed += ",";
            allowed += plugin->name;
        }
    }
    return mysql_optionsv(connection, MARIADB_OPT_RESTRICTED_AUTH, allowed.c_str()) == 0;
}

bool set_tls_options(MYSQL* connection, const ConnectionOptions& options)
{
    const my_bool on = 1;
    const my_bool off = 0;
    bool ok = true;
    switch (options.ssl_mode) {
    case SslMode::disabled:
        break;
    case SslMode::required:
        ok = mysql_optionsv(connection, MYSQL_OPT_SSL_ENFORCE, &on) == 0 &&
             mysql_optionsv(connection, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &off) == 0;
        break;
    case SslMode::verify_ca:
    case SslMode::verify_identity:
        ok = mysql_optionsv(connection, MYSQL_OPT_SSL_ENFORCE, &on) == 0 &&
             (!options.ssl_ca ||
              mysql_optionsv(connection, MYSQL_OPT_SSL_CA, options.ssl_ca->c_str()) == 0);
        if (ok && options.ssl_mode == SslMode::verify_identity) {
            ok = mysql_optionsv(connection, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on) == 0;
        } else if (ok) {
            ok = verify_chain_only(connection, options.ssl_ca.has_value());
        }
        break;
    }
    // Connector/C 3.3 goes on without TLS when the server offers none, unless it is to verify
    // the certificate or a fingerprint; an empty fingerprint makes it fail there and is not
    // checked later (only a non-empty one is compared). Without it, a server without TLS would get
    // the login in the clear, and caching_sha2_password would even send the password as such,
    // since it counts the connection as secure.
    if (ok && options.ssl_mode != SslMode::disabled) {
        ok = mysql_optionsv(connection, MARIADB_OPT_TLS_PEER_FP, "") == 0;
    }
    // Our Windows Connector/C reads this file whole and fails the login when it cannot load the
    // key, instead of asking the server for one (third_party/connector-c/
    // 03-caching-sha2-read-key-file-whole.patch, 04-pinned-server-key-required.patch).
    if (ok && options.server_public_key) {
        ok = mysql_optionsv(connection, MYSQL_SERVER_PUBLIC_KEY,
                            options.server_public_key->c_str()) == 0;
    }
    return ok;
}

std::expected<void, std::string> check_security_files(const ConnectionOptions& options)
{
    const std::pair<std::string_view, const std::optional<std::string>*> files[] = {
        {"ssl_ca", &options.ssl_ca}, {"server_public_key", &options.server_public_key}};
    for (const auto& [parameter, path] : files) {
        if (!*path) {
            continue;
        }
        // The file that Connector/C opens by this name (fopen, the ANSI code page on Windows).
        // Only a regular file of a bounded size: a FIFO would block the run, a device such as
        // /dev/zero would never end.
        const auto bytes = read_regular_file(narrow_file_name(**path), k_max_key_file_size);
        if (bytes && !bytes->empty()) {
            continue;
        }
        std::string text = "Cannot read the file `" + **path + "' of URL parameter `";
        text += parameter;
        text += "': ";
        if (bytes) {
            text += "the file is empty";
        } else if (bytes.error().kind == FailureKind::os_error) {
            text +=
                bytes.error().message + " (os error " + std::to_string(bytes.error().code) + ")";
        } else {
            text += bytes.error().message;
        }
        return std::unexpected(std::move(text));
    }
    return {};
}

} // namespace inventario
