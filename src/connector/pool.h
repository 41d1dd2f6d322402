#pragma once

#include <cstdint>
#include <deque>
#include <expected>

#include <mysql.h>

#include "connector/connection.h"
#include "connector/database_error.h"
#include "connector/database_url.h"

namespace inventario {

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
    std::expected<void, DatabaseError> open_minimum();

    // The front idle connection (pinged first when the health check is on), or a new one while
    // the maximum allows.
    std::expected<Lease, DatabaseError> take();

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
