#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string_view>

#include <mysql.h>

#include "base/cancellation.h"
#include "connector/connection.h"
#include "connector/database_error.h"
#include "connector/database_url.h"

namespace inventario {

// How long a whole login may take, in read_timeouts, from the TCP connection to the logged-in
// connection: each read of it has read_timeout, and a server that sends its greeting a byte at a
// time, or asks for one authentication switch after another, would otherwise hold the run for ever.
inline constexpr unsigned k_login_limit_factor = 2;

// Opens one logged-in TCP connection, TLS as ssl_mode asks, with the options' default database. The
// login announces the character set for a server older than 5.5.3 (utf8) when old_server is set,
// else utf8mb4; old_server then holds what this server turned out to be, and a connection whose
// announcement missed is switched over before it is returned. The files that the URL names
// (ssl_ca, server_public_key) are checked first, each time (they are small), so that nothing is
// sent when one cannot be read: a client failure marked unreadable_security_file. A
// cancellation, when given, ends the login at once when requested (on Windows, an address's TCP
// connection under way still takes its limit), with an io failure "the login was cancelled".
std::expected<Connection, DatabaseError>
open_connection(const ConnectionOptions& options, bool& old_server,
                const Cancellation* cancellation = nullptr);

// Logs in as open_connection does and runs one statement that returns no rows, all within the
// budget from now (the TCP connections included), whatever read_timeout says: for the clean-up
// after giving up, which must not wait long on the server that it cleans up after.
std::expected<void, DatabaseError> run_once_within(const ConnectionOptions& options,
                                                   std::string_view statement,
                                                   std::chrono::milliseconds budget);

// The failure of the last call on a connection, as the submission reports it.
DatabaseError connection_error(MYSQL* connection, const ConnectionOptions& options);

// The failure of the last call on a prepared statement, as the submission reports it.
DatabaseError statement_error(MYSQL_STMT* statement, const ConnectionOptions& options);

} // namespace inventario
