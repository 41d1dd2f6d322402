#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include <mysql.h>

#include "connector/database_url.h"

namespace inventario {

// The login methods that give the password to whoever answers in the server's place, in clear
// text or under a key that the server itself sends; refused on every connection.
inline constexpr std::string_view k_clear_password_method = "mysql_clear_password";
inline constexpr std::string_view k_old_password_method = "mysql_old_password";
inline constexpr std::string_view k_dialog_method = "dialog";

// The methods that encrypt the password with the server's RSA key when no TLS protects it.
inline constexpr std::string_view k_caching_sha2_method = "caching_sha2_password";
inline constexpr std::string_view k_sha256_method = "sha256_password";

// True when caching_sha2_password and sha256_password cannot leak the password: the server's
// certificate is verified and names the URL's host, or, without TLS, its RSA key comes from a
// pinned file rather than from whoever answers. Inside TLS Connector/C sends the password itself
// and ignores a pinned key, so ssl_mode=required and verify_ca never allow them: under verify_ca
// any holder of a certificate from a trusted CA, for any name, would receive it.
bool rsa_methods_allowed(const ConnectionOptions& options);

// Prepares the connection's login: registers our refusing stand-ins for the methods that are
// never allowed, so that a server asking for one of them, in its greeting or in a switch, gets the
// failure that names it; then sets the allow-list (MARIADB_OPT_RESTRICTED_AUTH) for the options.
// False when Connector/C refused an option.
bool restrict_login_methods(MYSQL* connection, const ConnectionOptions& options);

// Sets the TLS options of ssl_mode, ssl_ca and server_public_key; with ssl_mode=disabled none
// (a CA file alone would make Connector/C treat plain TCP as secure). False when Connector/C
// refused an option.
bool set_tls_options(MYSQL* connection, const ConnectionOptions& options);

// The largest ssl_ca or server_public_key file: a bundle of every public root is a fifth of it.
inline constexpr std::size_t k_max_key_file_size = 1024 * 1024;

// Fails when ssl_ca or server_public_key names a file that cannot be read, is no regular file or
// is larger than k_max_key_file_size, so that nothing is
// sent then: Connector/C would ask the server for its key instead of an unreadable pinned one.
// On failure the client text, which names the file and the system's reason. open_connection
// runs it before each login.
std::expected<void, std::string> check_security_files(const ConnectionOptions& options);

} // namespace inventario
