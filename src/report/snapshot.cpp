#include "report/snapshot.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <mysql.h>
#include <mysqld_error.h>

#include "connector/connection_security.h"
#include "connector/login.h"
#include "connector/submission_error.h"

namespace inventario {

namespace {

constexpr unsigned long k_first_mariadb_with_windows = 100200;
constexpr unsigned long k_first_mysql_with_windows = 80000;

struct ResultFreer {
    void operator()(MYSQL_RES* result) const { mysql_free_result(result); }
};
using Result = std::unique_ptr<MYSQL_RES, ResultFreer>;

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
    if (auto readable = check_security_files(options); !readable) {
        return std::unexpected(ReportError{ReportErrorKind::connection, readable.error()});
    }
    bool old_server = false;
    auto connection = open_connection(options, old_server);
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

ReportError InventorySnapshot::failure() const
{
    const unsigned code = mysql_errno(connection_.get());
    const SubmissionError error = connection_error(connection_.get(), *options_);
    return ReportError{error_kind_of_server_code(code, ReportErrorKind::reading),
                       error.display_text()};
}

std::expected<void, ReportError> InventorySnapshot::execute(std::string_view statement)
{
    if (mysql_real_query(connection_.get(), statement.data(), statement.size()) != 0) {
        return std::unexpected(failure());
    }
    // A statement without rows answers with none; should a server send some, they are dropped.
    if (mysql_field_count(connection_.get()) > 0) {
        const Result dropped{mysql_use_result(connection_.get())};
    }
    return {};
}

std::expected<void, ReportError>
InventorySnapshot::stream(std::string_view query, std::size_t columns, const RowHandler& handler)
{
    MYSQL* handle = connection_.get();
    if (mysql_real_query(handle, query.data(), query.size()) != 0) {
        return std::unexpected(failure());
    }
    const Result result{mysql_use_result(handle)};
    if (!result) {
        return std::unexpected(failure());
    }
    if (mysql_num_fields(result.get()) != columns) {
        return std::unexpected(ReportError{ReportErrorKind::reading,
                                           "the server answered with " +
                                               std::to_string(mysql_num_fields(result.get())) +
                                               " columns instead of " + std::to_string(columns)});
    }
    std::vector<std::optional<std::string_view>> fields(columns);
    while (const MYSQL_ROW row = mysql_fetch_row(result.get())) {
        const unsigned long* lengths = mysql_fetch_lengths(result.get());
        for (std::size_t i = 0; i < columns; ++i) {
            fields[i] = row[i] == nullptr
                            ? std::nullopt
                            : std::optional<std::string_view>{std::in_place, row[i], lengths[i]};
        }
        if (auto handled = handler(fields); !handled) {
            return handled;
        }
    }
    // The end of the rows or a broken connection: only the error code tells them apart.
    if (mysql_errno(handle) != 0) {
        return std::unexpected(failure());
    }
    return {};
}

std::expected<void, ReportError> InventorySnapshot::finish()
{
    return execute("COMMIT");
}

} // namespace inventario
