#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <string_view>

#include <mysql.h>

#include "base/cancellation.h"
#include "connector/connection.h"
#include "connector/database_url.h"
#include "connector/submission_error.h"

namespace inventario {

// Opens one logged-in TCP connection, TLS as ssl_mode asks, with the options' default database. The
// login announces the character set for a server older than 5.5.3 (utf8) when old_server is set,
// else utf8mb4; old_server then holds what this server turned out to be, and a connection whose
// announcement missed is switched over before it is returned. The files that the URL names
// (ssl_ca, server_public_key) are checked first, each time (they are small), so that nothing is
// sent when one cannot be read: a client failure marked unreadable_security_file. A
// cancellation, when given, ends the login at once when requested (on Windows, an address's TCP
// connection under way still takes its limit), with an io failure "the login was cancelled".
std::expected<Connection, SubmissionError>
open_connection(const ConnectionOptions& options, bool& old_server,
                const Cancellation* cancellation = nullptr);

// Logs in as open_connection does and runs one statement that returns no rows, all within the
// budget from now (the TCP connections included), whatever read_timeout says: for the clean-up
// after giving up, which must not wait long on the server that it cleans up after.
std::expected<void, SubmissionError> run_once_within(const ConnectionOptions& options,
                                                     std::string_view statement,
                                                     std::chrono::milliseconds budget);

// The failure of the last call on a connection, as the submission reports it.
SubmissionError connection_error(MYSQL* connection, const ConnectionOptions& options);

// The failure of the last call on a prepared statement, as the submission reports it.
SubmissionError statement_error(MYSQL_STMT* statement, const ConnectionOptions& options);

class ConnectionPool;

// A connection taken from the pool; it goes back to the pool when the lease ends.
class Lease {
public:
    Lease(ConnectionPool& pool, Connection connection);
    Lease(Lease&& other) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    ~Lease();

    MYSQL* get() const { return connection_.get(); }

private:
    ConnectionPool* pool_;
    Connection connection_;
};

// A first-in first-out pool of idle connections for one thread; every connection it holds is
// closed when it ends.
class ConnectionPool {
public:
    explicit ConnectionPool(const ConnectionOptions& options) : options_{options} {}
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // Opens the pool minimum of connections one after the other; stops at the first failure.
    std::expected<void, SubmissionError> open_minimum();

    // The front idle connection (pinged first when the health check is on), or a new one while
    // the maximum allows.
    std::expected<Lease, SubmissionError> take();

private:
    friend class Lease;

    // Resets the connection's session and queues it at the end; a connection that cannot be
    // reset is closed.
    void give_back(Connection connection);

    // Resets the connection's session by the reset command, within twice read_timeout; false
    // (the connection is then closed, and a new one opened when needed) where the server's
    // version has no such command or the server refuses it.
    bool reset(MYSQL* connection) const;

    const ConnectionOptions& options_;
    std::deque<Connection> idle_;
    std::int64_t open_count_ = 0;
    // What the last opened connection's server was, for the next login's character set.
    bool old_server_ = false;
};

} // namespace inventario
