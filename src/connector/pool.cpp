#include "connector/pool.h"

#include <chrono>
#include <string>
#include <utility>

#include "connector/login.h"
#include "connector/login_deadline.h"

namespace inventario {

namespace {

// COM_RESET_CONNECTION came with MySQL 5.7.3 and MariaDB 10.2.4.
constexpr unsigned long k_first_mysql_reset_version = 50703;
constexpr unsigned long k_first_mariadb_reset_version = 100204;

bool knows_reset_command(MYSQL* connection)
{
    const unsigned long version = mysql_get_server_version(connection);
    return version >= (mariadb_connection(connection) ? k_first_mariadb_reset_version
                                                      : k_first_mysql_reset_version);
}

} // namespace

Lease::Lease(ConnectionPool& pool, Connection connection)
    : pool_{&pool}, connection_{std::move(connection)}
{
}

Lease::~Lease()
{
    if (connection_) {
        pool_->give_back(std::move(connection_));
    }
}

std::expected<void, DatabaseError> ConnectionPool::open_minimum()
{
    while (open_count_ < options_.pool_min) {
        auto connection = open_connection(options_, old_server_);
        if (!connection) {
            idle_.clear();
            open_count_ = 0;
            return std::unexpected(std::move(connection.error()));
        }
        idle_.push_back(std::move(*connection));
        ++open_count_;
    }
    return {};
}

std::expected<Lease, DatabaseError> ConnectionPool::take()
{
    while (!idle_.empty()) {
        Connection connection = std::move(idle_.front());
        idle_.pop_front();
        if (!options_.check_health || mysql_ping(connection.get()) == 0) {
            return Lease{*this, std::move(connection)};
        }
        connection.reset();
        --open_count_;
    }
    if (open_count_ >= options_.pool_max) {
        // One thread takes one connection, so nobody would ever give one back.
        return std::unexpected(
            DatabaseError{DatabaseErrorKind::client, "Connection pool has no room: pool_max (" +
                                                         std::to_string(options_.pool_max) + ")"});
    }
    auto connection = open_connection(options_, old_server_);
    if (!connection) {
        return std::unexpected(std::move(connection.error()));
    }
    ++open_count_;
    return Lease{*this, std::move(*connection)};
}

void ConnectionPool::give_back(Connection connection)
{
    if (options_.reset_connection && !reset(connection.get())) {
        connection.reset();
        --open_count_;
        return;
    }
    idle_.push_back(std::move(connection));
}

bool ConnectionPool::reset(MYSQL* connection) const
{
    // Servers without the command (and those that claim a version with it and do not know it) are
    // not logged in to again with mysql_change_user, whose login has no bound of the whole (a
    // server may answer it with one switch after another, or trickle its OK): the connection is
    // closed, and the next one taken is a new connection, whose login has its bound.
    if (!knows_reset_command(connection)) {
        return false;
    }
    if (options_.read_timeout_seconds == 0) {
        return mysql_reset_connection(connection) == 0;
    }
    // The first login's bound, from the command on.
    const LoginDeadline deadline{
        connection,
        std::chrono::seconds{std::uint64_t{options_.read_timeout_seconds} * k_login_limit_factor},
        nullptr, LoginClock::now};
    return deadline.attached() && mysql_reset_connection(connection) == 0;
}

} // namespace inventario
