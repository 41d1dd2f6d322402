#include "connector/login.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <errmsg.h>

#include "connector/address_failover.h"
#include "connector/bounded_result.h"
#include "connector/client_errors.h"
#include "connector/connection_security.h"
#include "connector/login_deadline.h"
#include "connector/security_platform.h"
#include "connector/socket_calls.h"
#include "connector/socket_errors.h"
#include "connector/tcp_addresses.h"

namespace inventario {

namespace {

// utf8mb4 came with MySQL 5.5.3.
constexpr unsigned long k_first_utf8mb4_version = 50503;

const char* charset_for(bool old_server)
{
    return old_server ? "utf8" : "utf8mb4";
}

// Switches the connection's character set on the server by the name that the server knows.
// mysql_set_character_set would send Connector/C's own name for utf8, utf8mb3, which servers
// older than 5.5.3 refuse ("Unknown character set: 'utf8mb3'"). The values are bound as bytes,
// so the client side needs no change.
std::expected<void, DatabaseError> set_names(MYSQL* connection, bool old_server,
                                             const ConnectionOptions& options)
{
    const std::string query = std::string{"SET NAMES "} + charset_for(old_server);
    return run_statement(connection, query, options);
}

bool is_old_server(MYSQL* connection)
{
    return mysql_get_server_version(connection) < k_first_utf8mb4_version;
}

FailureContext failure_context(const ConnectionOptions& options)
{
    return {options.host, options.port, options.read_timeout_seconds, options.write_timeout_seconds,
            rsa_methods_allowed(options)};
}

// A login that a cancellation ended; the caller knows why.
DatabaseError cancelled_login()
{
    return DatabaseError{DatabaseErrorKind::io, "the login was cancelled"};
}

// Connector/C takes port 0 for "the default port" and would connect to 3306, so a URL with port
// 0 gets the system's own connection attempt to that port, and its failure: each address within
// the connect limit (read_timeout), as many as a login tries, and ended by a cancellation.
DatabaseError port_zero_failure(const ConnectionOptions& options, const Cancellation* cancellation)
{
    const TcpAttempt attempt = attempt_tcp_connection(
        options.connect_host, 0,
        {std::chrono::seconds{options.read_timeout_seconds}, k_max_addresses_tried, cancellation});
    ClientFailure failure;
    switch (attempt.outcome) {
    case TcpAttempt::Outcome::cancelled:
        return cancelled_login();
    case TcpAttempt::Outcome::connected:
        return DatabaseError{DatabaseErrorKind::client,
                             "Could not connect to address `" + options.host +
                                 ":0': the MySQL client cannot use port 0"};
    case TcpAttempt::Outcome::unresolved: {
        // The resolver's code as Connector/C's message carries it.
        const std::string code = std::to_string(attempt.code);
        failure = {CR_UNKNOWN_HOST, "(" + code + ")", "HY000", 0, true};
        break;
    }
    case TcpAttempt::Outcome::failed:
        failure = attempt.code == 0
                      ? ClientFailure{CR_UNKNOWN_HOST, "(0)", "HY000", 0, true}
                      : ClientFailure{CR_CONN_HOST_ERROR, "", "HY000", attempt.code, true};
        break;
    }
    return to_database_error(failure, failure_context(options));
}

// The stack on which Connector/C runs a non-blocking login. Its default, 256 KiB, is above the
// allocator's threshold for blocks mapped on their own, so each connection mapped and unmapped
// one; a login uses under 9 KiB of it (measured: mysql_native_password, caching_sha2_password
// under a pinned RSA key, TLS with the certificate and host checked), and this leaves ten times
// that, served from the heap.
constexpr std::size_t k_login_stack_size = 96 * 1024;

bool set_options(MYSQL* connection, const ConnectionOptions& options, const char* charset,
                 bool watched)
{
    // TCP also for localhost, where Connector/C would otherwise take the Unix socket.
    const unsigned protocol = MYSQL_PROTOCOL_TCP;
    const my_bool off = 0;
    bool ok =
        mysql_optionsv(connection, MYSQL_OPT_PROTOCOL, &protocol) == 0 &&
        mysql_optionsv(connection, MYSQL_OPT_SSL_ENFORCE, &off) == 0 &&
        mysql_optionsv(connection, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &off) == 0 &&
        mysql_optionsv(connection, MYSQL_OPT_RECONNECT, &off) == 0 &&
        mysql_optionsv(connection, MYSQL_SET_CHARSET_NAME, charset) == 0 &&
        // Connector/C applies it before it reads the greeting; its default, 1 GiB, would
        // let whoever answers make us hold that much.
        mysql_optionsv(connection, MYSQL_OPT_MAX_ALLOWED_PACKET, &options.max_allowed_packet) == 0;
    // --- Login methods, plugin loading and TLS (ssl_mode, ssl_ca, server_public_key) ---
    if (ok) {
        lock_plugin_loading(connection, rsa_methods_allowed(options));
        ok = restrict_login_methods(connection, options) && set_tls_options(connection, options);
    }
    // --- end of login methods, plugin loading and TLS ---
    // Where the login goes through the non-blocking calls, its waits are ours (log_in); a
    // read_timeout of 0 sets no limit, and then no login limit either, unless a cancellation
    // watches the login.
    if (ok && watched && nonblocking_login()) {
        ok = mysql_optionsv(connection, MYSQL_OPT_NONBLOCK, &k_login_stack_size) == 0;
    }
    if (ok && options.read_timeout_seconds > 0) {
        const unsigned seconds = options.read_timeout_seconds;
        // Connector/C reads the greeting and the login replies under the connect time-out, not
        // the read one; without it a server that accepts and never answers would hold us forever.
        ok = mysql_optionsv(connection, MYSQL_OPT_READ_TIMEOUT, &seconds) == 0 &&
             mysql_optionsv(connection, MYSQL_OPT_CONNECT_TIMEOUT, &seconds) == 0;
    }
    if (ok && options.write_timeout_seconds > 0) {
        const unsigned seconds = options.write_timeout_seconds;
        ok = mysql_optionsv(connection, MYSQL_OPT_WRITE_TIMEOUT, &seconds) == 0;
    }
    keep_connect_failure_reason(connection);
    return ok;
}

enum class LoginOutcome { logged_in, failed, too_slow, cancelled };

// What a login ended by its deadline is: cancelled, or too slow.
LoginOutcome given_up(const LoginDeadline& deadline)
{
    return deadline.cancelled() ? LoginOutcome::cancelled : LoginOutcome::too_slow;
}

// When a login must be over whatever read_timeout says, if at all.
using LoginEnd = std::optional<std::chrono::steady_clock::time_point>;

// mysql_real_connect through Connector/C's non-blocking calls, so that the waits are ours and end
// by the login's deadline. The TCP connection gets Connector/C's own limit.
LoginOutcome log_in_nonblocking(MYSQL* connection, LoginDeadline& deadline,
                                const ConnectionOptions& options, const char* user,
                                const char* password, const char* database)
{
    MYSQL* connected = nullptr;
    int status = mysql_real_connect_start(&connected, connection, options.connect_host.c_str(),
                                          user, password, database, options.port, nullptr, 0);
    bool shut_down = false;
    while (status != 0) {
        const bool read = (status & MYSQL_WAIT_READ) != 0;
        int milliseconds = (status & MYSQL_WAIT_TIMEOUT) != 0
                               ? static_cast<int>(mysql_get_timeout_value_ms(connection))
                               : -1;
        if (const std::optional<int> left = deadline.left(read)) {
            milliseconds = milliseconds < 0 ? *left : std::min(milliseconds, *left);
        }
        int events = wait_for_socket(mysql_get_socket(connection), status, milliseconds,
                                     deadline.cancellation_handle());
        if (deadline.expired() || deadline.cancelled()) {
            // Told that its wait timed out, Connector/C fails the login and cleans up; but inside
            // TLS it reads again instead, and goes on while the server sends. A socket shut down
            // fails the TLS library's next read or write.
            if (!shut_down) {
                shut_down_socket(mysql_get_socket(connection));
                shut_down = true;
            }
            events = MYSQL_WAIT_TIMEOUT;
        }
        status = mysql_real_connect_cont(&connected, connection, events);
    }
    if (connected == nullptr || shut_down) {
        return deadline.expired() || deadline.cancelled() ? given_up(deadline)
                                                          : LoginOutcome::failed;
    }
    // As Connector/C believes it to be, for its blocking calls from now on.
    if (deadline.made_socket_nonblocking() &&
        !set_socket_blocking(mysql_get_socket(connection), true)) {
        return LoginOutcome::failed;
    }
    return LoginOutcome::logged_in;
}

// The longest that a login may be given: a read_timeout of 0 means none, which a year stands for.
constexpr std::chrono::seconds k_no_login_limit{365 * 24 * 3600};

// mysql_real_connect, within twice read_timeout from the first read of the login when there is a
// read_timeout, by `end` when given (the TCP connection included), and until the cancellation.
LoginOutcome log_in(MYSQL* connection, const ConnectionOptions& options, const char* user,
                    const char* password, const char* database, const Cancellation* cancellation,
                    const LoginEnd& end)
{
    if (options.read_timeout_seconds == 0 && cancellation == nullptr && !end) {
        return mysql_real_connect(connection, options.connect_host.c_str(), user, password,
                                  database, options.port, nullptr, 0) != nullptr
                   ? LoginOutcome::logged_in
                   : LoginOutcome::failed;
    }
    const std::chrono::seconds own_limit =
        options.read_timeout_seconds == 0
            ? k_no_login_limit
            : std::min<std::chrono::seconds>(
                  std::chrono::seconds{std::uint64_t{options.read_timeout_seconds} *
                                       k_login_limit_factor},
                  k_no_login_limit);
    const std::chrono::milliseconds limit =
        end ? std::max(std::chrono::ceil<std::chrono::milliseconds>(
                           *end - std::chrono::steady_clock::now()),
                       std::chrono::milliseconds{0})
            : std::chrono::milliseconds{own_limit};
    LoginDeadline deadline{connection, limit, cancellation,
                           end ? LoginClock::now : LoginClock::first_read};
    if (!deadline.attached()) {
        return LoginOutcome::failed;
    }
    if (nonblocking_login()) {
        return log_in_nonblocking(connection, deadline, options, user, password, database);
    }
    if (mysql_real_connect(connection, options.connect_host.c_str(), user, password, database,
                           options.port, nullptr, 0) != nullptr) {
        return LoginOutcome::logged_in;
    }
    return deadline.expired() || deadline.cancelled() ? given_up(deadline) : LoginOutcome::failed;
}

// Connector/C reports a packet over max_allowed_packet as a lost server: it records the client's
// code where its reader looks for the server's (ER_NET_PACKET_TOO_LARGE). The connection's error
// state tells the two apart: 1 for a packet that its buffer could not take, 2 for a broken socket.
unsigned failure_code(MYSQL* connection, unsigned code)
{
    const bool lost = code == CR_SERVER_LOST || code == CR_SERVER_GONE_ERROR;
    return lost && connection != nullptr && connection->net.error == 1 ? CR_NET_PACKET_TOO_LARGE
                                                                       : code;
}

} // namespace

DatabaseError connection_error(MYSQL* connection, const ConnectionOptions& options)
{
    // First: on Windows this is GetLastError(), which the allocations below may overwrite.
    const int socket_code = socket_error();
    ClientFailure failure{failure_code(connection, mysql_errno(connection)),
                          mysql_error(connection), mysql_sqlstate(connection), socket_code, true};
    unsigned long capabilities = 0;
    if (mariadb_get_infov(connection, MARIADB_CONNECTION_SERVER_CAPABILITIES, &capabilities) == 0 &&
        capabilities != 0) {
        failure.protocol_41 = (capabilities & CLIENT_PROTOCOL_41) != 0;
    }
    // Connector/C adds its capabilities to the connection's flags when it builds its answer to
    // the greeting, and keeps them after a failed login.
    failure.greeting_answered = (connection->client_flag & CLIENT_PLUGIN_AUTH) != 0;
    return to_database_error(failure, failure_context(options));
}

DatabaseError statement_error(MYSQL_STMT* statement, const ConnectionOptions& options)
{
    const int socket_code = socket_error();
    const ClientFailure failure{failure_code(statement->mysql, mysql_stmt_errno(statement)),
                                mysql_stmt_error(statement), mysql_stmt_sqlstate(statement),
                                socket_code, true};
    return to_database_error(failure, failure_context(options));
}

namespace {

std::expected<Connection, DatabaseError> open_until(const ConnectionOptions& options,
                                                    bool& old_server,
                                                    const Cancellation* cancellation,
                                                    const LoginEnd& end)
{
    if (auto readable = check_security_files(options); !readable) {
        DatabaseError failure{DatabaseErrorKind::client, std::move(readable.error())};
        failure.unreadable_security_file = true;
        return std::unexpected(std::move(failure));
    }
    // Connector/C cannot log in with an empty account name: it sends the local user's (root,
    // %USERNAME%), which tells the server who is at this PC and uses an account nobody named.
    if (!options.user || options.user->empty()) {
        return std::unexpected(DatabaseError{
            DatabaseErrorKind::client,
            "The URL names no account, and the MySQL client would log in as this computer's user"});
    }
    Connection connection{mysql_init(nullptr)};
    if (!connection) {
        return std::unexpected(DatabaseError{DatabaseErrorKind::client, "Out of memory"});
    }
    if (options.port == 0) {
        return std::unexpected(port_zero_failure(options, cancellation));
    }
    const bool watched = options.read_timeout_seconds > 0 || cancellation != nullptr || end;
    if (!set_options(connection.get(), options, charset_for(old_server), watched)) {
        return std::unexpected(connection_error(connection.get(), options));
    }
    const char* user = options.user->c_str();
    // An absent password is passed as empty text: a null one makes Connector/C read MYSQL_PWD.
    const char* password = options.password ? options.password->c_str() : "";
    const char* database =
        options.database && !options.database->empty() ? options.database->c_str() : nullptr;
    connect_address_by_address(connection.get());
    clear_socket_error();
    switch (log_in(connection.get(), options, user, password, database, cancellation, end)) {
    case LoginOutcome::logged_in:
        break;
    case LoginOutcome::failed:
        return std::unexpected(connection_error(connection.get(), options));
    case LoginOutcome::cancelled:
        return std::unexpected(cancelled_login());
    case LoginOutcome::too_slow:
        return std::unexpected(DatabaseError{
            DatabaseErrorKind::io,
            "the login took longer than " +
                std::to_string(std::uint64_t{options.read_timeout_seconds} * k_login_limit_factor) +
                " s (" + std::to_string(k_login_limit_factor) + " times read_timeout)"});
    }
    // Connector/C logs in to a server without CLIENT_PROTOCOL_41 as long as it offers
    // CLIENT_PLUGIN_AUTH; such a server gets no statement from us.
    unsigned long capabilities = 0;
    if (mariadb_get_infov(connection.get(), MARIADB_CONNECTION_SERVER_CAPABILITIES,
                          &capabilities) != 0 ||
        (capabilities & CLIENT_PROTOCOL_41) == 0) {
        return std::unexpected(
            DatabaseError{DatabaseErrorKind::client, "Server must set CLIENT_PROTOCOL_41 flag"});
    }
    bound_library_results(connection.get());
    // The login goes out before anything tells the server's version; a login that announced the
    // wrong character set is set right at once, and so is the option that a login again
    // (the reset on old servers) announces.
    const bool announced_old = old_server;
    old_server = is_old_server(connection.get());
    if (old_server != announced_old) {
        if (auto set = set_names(connection.get(), old_server, options); !set) {
            return std::unexpected(std::move(set.error()));
        }
        if (mysql_optionsv(connection.get(), MYSQL_SET_CHARSET_NAME, charset_for(old_server)) !=
            0) {
            return std::unexpected(connection_error(connection.get(), options));
        }
    }
    return connection;
}

} // namespace

std::expected<Connection, DatabaseError> open_connection(const ConnectionOptions& options,
                                                         bool& old_server,
                                                         const Cancellation* cancellation)
{
    return open_until(options, old_server, cancellation, std::nullopt);
}

std::expected<void, DatabaseError> run_once_within(const ConnectionOptions& options,
                                                   std::string_view statement,
                                                   std::chrono::milliseconds budget)
{
    const auto end = std::chrono::steady_clock::now() + budget;
    // Each address's TCP connection and each read and write within the budget, too, where the
    // layer's own limits apply (the TCP connection on Windows).
    ConnectionOptions bounded = options;
    const auto seconds = static_cast<unsigned>(std::max<std::chrono::seconds::rep>(
        std::chrono::ceil<std::chrono::seconds>(budget).count(), 1));
    bounded.read_timeout_seconds = std::min(bounded.read_timeout_seconds, seconds);
    bounded.write_timeout_seconds = std::min(bounded.write_timeout_seconds, seconds);
    if (bounded.read_timeout_seconds == 0) {
        bounded.read_timeout_seconds = seconds;
    }
    if (bounded.write_timeout_seconds == 0) {
        bounded.write_timeout_seconds = seconds;
    }
    bool old_server = false;
    auto connection = open_until(bounded, old_server, nullptr, end);
    if (!connection) {
        return std::unexpected(std::move(connection.error()));
    }
    // The statement's reads, writes and waits by what is left of the budget.
    const LoginDeadline deadline{connection->get(),
                                 std::max(std::chrono::ceil<std::chrono::milliseconds>(
                                              end - std::chrono::steady_clock::now()),
                                          std::chrono::milliseconds{0}),
                                 nullptr, LoginClock::now};
    if (!deadline.attached()) {
        return std::unexpected(connection_error(connection->get(), bounded));
    }
    return run_statement(connection->get(), statement, bounded);
}

} // namespace inventario
