#include "submission/submit.h"

#include <array>
#include <memory>

#include <mysql.h>

#include "connector/bounded_result.h"
#include "connector/connection.h"
#include "connector/database_url.h"
#include "connector/login.h"
#include "connector/pool.h"
#include "connector/socket_errors.h"

namespace inventario {

namespace {

constexpr std::string_view k_insert =
    "INSERT INTO devices (cpu_name, memories_sizes, total_memory, sizes_string, total_disk, "
    "computersystem_model, computersystem_name, computersystem_username, "
    "computersystem_manufacturer, computersystem_systemtype, user_name) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// A server in a non-strict mode stores a value that does not fit its column cut or changed, with
// only a warning; strict, it refuses the row, and the user sees why. The session's other modes
// stay as the server set them.
constexpr std::string_view k_strict_session =
    "SET SESSION sql_mode = CONCAT_WS(',', NULLIF(@@SESSION.sql_mode, ''), 'STRICT_ALL_TABLES')";

// The record's values in the column order of the INSERT.
std::array<const std::string*, 11> values_of(const DeviceRecord& record)
{
    return {&record.cpu_name,
            &record.memories_sizes,
            &record.total_memory,
            &record.sizes_string,
            &record.total_disk,
            &record.computersystem_model,
            &record.computersystem_name,
            &record.computersystem_username,
            &record.computersystem_manufacturer,
            &record.computersystem_systemtype,
            &record.user_name};
}

std::expected<void, DatabaseError> insert_record(MYSQL* connection, const DeviceRecord& record,
                                                 const ConnectionOptions& options)
{
    if (auto strict = run_statement(connection, k_strict_session, options); !strict) {
        return strict;
    }
    clear_socket_error();
    const Statement statement{mysql_stmt_init(connection)};
    if (!statement) {
        return std::unexpected(connection_error(connection, options));
    }
    if (mysql_stmt_prepare(statement.get(), k_insert.data(), k_insert.size()) != 0) {
        return std::unexpected(statement_error(statement.get(), options));
    }
    const auto values = values_of(record);
    // Connector/C binds as many values as the server announced, read from our array.
    if (mysql_stmt_param_count(statement.get()) != values.size()) {
        return std::unexpected(DatabaseError{
            DatabaseErrorKind::packet,
            "the server announced " + std::to_string(mysql_stmt_param_count(statement.get())) +
                " parameters instead of " + std::to_string(values.size())});
    }
    std::array<unsigned long, values.size()> lengths{};
    std::array<MYSQL_BIND, values.size()> binds{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Text as the record holds it; an empty value is the empty string, never NULL.
        lengths[i] = values[i]->size();
        binds[i].buffer_type = MYSQL_TYPE_STRING;
        binds[i].buffer = const_cast<char*>(values[i]->data());
        binds[i].buffer_length = lengths[i];
        binds[i].length = &lengths[i];
    }
    if (mysql_stmt_bind_param(statement.get(), binds.data()) != 0 ||
        mysql_stmt_execute(statement.get()) != 0) {
        return std::unexpected(statement_error(statement.get(), options));
    }
    // An INSERT answers with an OK packet; a result set is refused before it is read
    // (bound_library_results).
    // With autocommit off on the server (by its setting or an init_connect) the row waits in an
    // open transaction, which the reset and the close would roll back.
    unsigned status = 0;
    if (mariadb_get_infov(connection, MARIADB_CONNECTION_SERVER_STATUS, &status) != 0 ||
        (status & SERVER_STATUS_IN_TRANS) != 0) {
        if (mysql_commit(connection) != 0) {
            return std::unexpected(connection_error(connection, options));
        }
    }
    return {};
}

} // namespace

std::expected<void, DatabaseError> submit_device_record(const DeviceRecord& record,
                                                        std::string_view database_url)
{
    const auto options = parse_database_url(database_url);
    if (!options) {
        return std::unexpected(DatabaseError{DatabaseErrorKind::url, options.error()});
    }
    ConnectionPool pool{*options};
    if (auto opened = pool.open_minimum(); !opened) {
        return opened;
    }
    const auto lease = pool.take();
    if (!lease) {
        return std::unexpected(lease.error());
    }
    // The lease gives the connection back, and the pool closes them all, on the way out.
    return insert_record(lease->get(), record, *options);
}

} // namespace inventario
