#include "report/snapshot.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include "connector/bounded_result.h"
#include "connector/database_error.h"
#include "connector/login.h"

namespace inventario {

namespace {

constexpr unsigned long k_first_mariadb_with_windows = 100200;
constexpr unsigned long k_first_mysql_with_windows = 80000;

// A failed statement or read as the report shows it, its kind by the server's code.
ReportError reading_failure(const DatabaseError& error)
{
    return ReportError{error.server_code
                           ? error_kind_of_server_code(*error.server_code, ReportErrorKind::reading)
                           : ReportErrorKind::reading,
                       error.display_text()};
}

} // namespace

bool has_window_functions(bool mariadb, unsigned long version)
{
    return version >= (mariadb ? k_first_mariadb_with_windows : k_first_mysql_with_windows);
}

ReportErrorKind error_kind_of_server_code(unsigned code, ReportErrorKind otherwise)
{
    switch (code) {
    case ER_ACCESS_DENIED_ERROR:
    case ER_DBACCESS_DENIED_ERROR:
    case ER_TABLEACCESS_DENIED_ERROR:
    case ER_COLUMNACCESS_DENIED_ERROR:
    case ER_SPECIFIC_ACCESS_DENIED_ERROR:
    case ER_PROCACCESS_DENIED_ERROR:
        return ReportErrorKind::access_denied;
    case ER_VIEW_INVALID: // a view over a table or column that is gone
    case ER_BAD_DB_ERROR:
    case ER_NO_SUCH_TABLE:
    case ER_BAD_FIELD_ERROR:
        return ReportErrorKind::missing_object;
    default:
        return otherwise;
    }
}

ReportError interruption_error(const Interruption& interruption, std::chrono::seconds time_limit)
{
    switch (interruption.cause) {
    case InterruptionCause::signal:
        return ReportError{ReportErrorKind::interrupted,
                           interruption.name + "; no se dejó ningún archivo a medias"};
    case InterruptionCause::time_limit:
        return ReportError{ReportErrorKind::time_limit,
                           std::to_string(time_limit.count()) +
                               " s (--time-limit SEGUNDOS lo amplía); no se dejó ningún archivo "
                               "a medias"};
    }
    return ReportError{ReportErrorKind::interrupted, interruption.name};
}

std::string kill_query_statement(unsigned long thread_id)
{
    return "KILL QUERY " + std::to_string(thread_id);
}

InventorySnapshot::InventorySnapshot(Connection connection, const ConnectionOptions& options,
                                     std::chrono::seconds time_limit)
    : connection_{std::move(connection)}, watched_{std::make_unique<WatchedSocket>(
                                              static_cast<std::intptr_t>(
                                                  mysql_get_socket(connection_.get())))},
      options_{&options}, time_limit_{time_limit}, thread_id_{mysql_thread_id(connection_.get())}
{
}

std::expected<InventorySnapshot, ReportError>
InventorySnapshot::open(const ConnectionOptions& options, std::chrono::seconds time_limit,
                        const InterruptionGuard& guard)
{
    bool old_server = false;
    // The login has its own bound, and an interruption ends it at once (its waits watch the
    // guard's cancellation).
    auto connection = open_connection(options, old_server, &guard.cancellation());
    if (const auto interrupted = interruption()) {
        return std::unexpected(interruption_error(*interrupted, time_limit));
    }
    if (!connection && connection.error().unreadable_security_file) {
        return std::unexpected(ReportError{ReportErrorKind::connection, connection.error().detail});
    }
    if (!connection) {
        const std::optional<unsigned> code = connection.error().server_code;
        const ReportErrorKind kind =
            code ? error_kind_of_server_code(*code, ReportErrorKind::connection)
                 : ReportErrorKind::connection;
        return std::unexpected(ReportError{kind, connection.error().display_text()});
    }
    MYSQL* handle = connection->get();
    if (!has_window_functions(mariadb_connection(handle), mysql_get_server_version(handle))) {
        std::string detail = "el servidor es ";
        detail += mysql_get_server_info(handle);
        return std::unexpected(ReportError{ReportErrorKind::server_too_old, std::move(detail)});
    }
    InventorySnapshot snapshot{std::move(*connection), options, time_limit};
    // A consistent snapshot holds for the whole transaction only under REPEATABLE READ; a server
    // set to READ COMMITTED would give each query a snapshot of its own.
    if (auto started = snapshot.execute("SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ");
        !started) {
        return std::unexpected(std::move(started.error()));
    }
    if (auto started = snapshot.execute("START TRANSACTION WITH CONSISTENT SNAPSHOT, READ ONLY");
        !started) {
        return std::unexpected(std::move(started.error()));
    }
    return snapshot;
}

ReportError InventorySnapshot::failed(const DatabaseError& error)
{
    // A read cut off by an interruption fails as a lost connection: the interruption is the news.
    if (const auto interrupted = interruption()) {
        give_up(Kill::query);
        return interruption_error(*interrupted, time_limit_);
    }
    // A server's error ended the statement on the server; a client's (a timeout, a connection
    // cut off) may leave it running there. An answer refused as broken (other columns, a packet
    // over the limit, rows where none belong) came from no server that keeps to the protocol:
    // it gets no second login, with the password, to kill anything.
    if (!error.server_code) {
        give_up(error.kind == DatabaseErrorKind::packet ? Kill::none : Kill::query);
    }
    return reading_failure(error);
}

void InventorySnapshot::give_up(Kill kill)
{
    // Shut first, so that nothing more of an answer is read: for a server that sends without end
    // there is no end to read to.
    mariadb_cancel(connection_.get());
    watched_.reset();
    if (kill == Kill::none) {
        return;
    }
    // A server busy with the query (sorting, waiting for a lock) does not notice a closed
    // connection until it next writes: the query is killed from a second connection, as the
    // same account may do for its own. Best effort, and within a budget of its own, whatever
    // read_timeout is: a server that never answers the KILL holds the report no longer.
    (void)run_once_within(*options_, kill_query_statement(thread_id_), k_giving_up_budget);
}

std::expected<void, ReportError> InventorySnapshot::execute(std::string_view statement)
{
    // Rows in answer to a statement that returns none are refused from their first packet, not
    // read (they might never end).
    if (auto done = run_statement(connection_.get(), statement, *options_); !done) {
        return std::unexpected(failed(done.error()));
    }
    return {};
}

std::expected<void, ReportError>
InventorySnapshot::stream(std::string_view query, std::size_t columns, const RowHandler& handler)
{
    // Our own reader, which refuses a result of other columns before it holds any of them.
    auto rows = StreamedRows::start(connection_.get(), query, columns, *options_);
    if (!rows) {
        return std::unexpected(failed(rows.error()));
    }
    std::vector<std::optional<std::string_view>> fields(columns);
    while (true) {
        const auto read = rows->next(fields);
        if (!read) {
            return std::unexpected(failed(read.error()));
        }
        if (!*read) {
            break;
        }
        if (const auto interrupted = interruption()) {
            give_up(Kill::query);
            return std::unexpected(interruption_error(*interrupted, time_limit_));
        }
        if (++rows_ > k_max_report_rows) {
            give_up(Kill::query);
            return std::unexpected(
                ReportError{ReportErrorKind::reading, "el servidor envió más de " +
                                                          std::to_string(k_max_report_rows) +
                                                          " filas, el límite del informe"});
        }
        if (auto handled = handler(fields); !handled) {
            // A row that the report cannot read is as broken an answer as one of other columns.
            give_up(Kill::none);
            return handled;
        }
    }
    if (const auto interrupted = interruption()) {
        give_up(Kill::query);
        return std::unexpected(interruption_error(*interrupted, time_limit_));
    }
    return {};
}

std::expected<void, ReportError> InventorySnapshot::finish()
{
    return execute("COMMIT");
}

} // namespace inventario
