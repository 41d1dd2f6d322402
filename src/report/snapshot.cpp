#include "report/snapshot.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <mysql.h>
#include <mysqld_error.h>

#include "connector/bounded_result.h"
#include "connector/login.h"
#include "connector/submission_error.h"

namespace inventario {

namespace {

constexpr unsigned long k_first_mariadb_with_windows = 100200;
constexpr unsigned long k_first_mysql_with_windows = 80000;

// A failed statement or read as the report shows it, its kind by the server's code.
ReportError reading_failure(const SubmissionError& error)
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

std::expected<InventorySnapshot, ReportError>
InventorySnapshot::open(const ConnectionOptions& options)
{
    bool old_server = false;
    auto connection = open_connection(options, old_server);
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
    InventorySnapshot snapshot{std::move(*connection), options};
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

std::expected<void, ReportError> InventorySnapshot::execute(std::string_view statement)
{
    if (auto done = run_statement(connection_.get(), statement, *options_); !done) {
        return std::unexpected(reading_failure(done.error()));
    }
    return {};
}

std::expected<void, ReportError>
InventorySnapshot::stream(std::string_view query, std::size_t columns, const RowHandler& handler)
{
    // Our own reader, which refuses a result of other columns before it holds any of them.
    auto rows = StreamedRows::start(connection_.get(), query, columns, *options_);
    if (!rows) {
        return std::unexpected(reading_failure(rows.error()));
    }
    std::vector<std::optional<std::string_view>> fields(columns);
    while (true) {
        const auto read = rows->next(fields);
        if (!read) {
            return std::unexpected(reading_failure(read.error()));
        }
        if (!*read) {
            return {};
        }
        if (auto handled = handler(fields); !handled) {
            return handled;
        }
    }
}

std::expected<void, ReportError> InventorySnapshot::finish()
{
    return execute("COMMIT");
}

} // namespace inventario
