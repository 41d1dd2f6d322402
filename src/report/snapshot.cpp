#include "report/snapshot.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include "base/whole_number.h"
#include "submission/connection_pool.h"
#include "submission/connection_security.h"
#include "submission/submission_error.h"

namespace inventario {

namespace {

constexpr unsigned long k_first_mariadb_with_windows = 100200;
constexpr unsigned long k_first_mysql_with_windows = 80000;

struct ResultFreer {
    void operator()(MYSQL_RES* result) const { mysql_free_result(result); }
};
using Result = std::unique_ptr<MYSQL_RES, ResultFreer>;

// The server's code in a login failure's detail ("ERROR 1045 (28000): ..."), if it has one.
std::optional<unsigned> server_code_of(const SubmissionError& error)
{
    constexpr std::string_view prefix = "ERROR ";
    if (error.kind != SubmissionErrorKind::server || !error.detail.starts_with(prefix)) {
        return std::nullopt;
    }
    const std::string_view rest = std::string_view{error.detail}.substr(prefix.size());
    const auto code = parse_whole_number(rest.substr(0, rest.find(' ')));
    if (!code || *code < 0) {
        return std::nullopt;
    }
    return static_cast<unsigned>(*code);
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

InventorySnapshot::InventorySnapshot(InterruptionGuard guard, Connection connection,
                                     const ConnectionOptions& options,
                                     std::chrono::seconds time_limit)
    : guard_{std::move(guard)}, connection_{std::move(connection)},
      watched_{std::make_unique<WatchedSocket>(
          static_cast<std::intptr_t>(mysql_get_socket(connection_.get())))},
      options_{&options}, time_limit_{time_limit}, thread_id_{mysql_thread_id(connection_.get())}
{
}

std::expected<InventorySnapshot, ReportError>
InventorySnapshot::open(const ConnectionOptions& options, std::chrono::seconds time_limit)
{
    if (auto readable = check_security_files(options); !readable) {
        return std::unexpected(ReportError{ReportErrorKind::connection, readable.error()});
    }
    auto guard = InterruptionGuard::install(time_limit);
    if (!guard) {
        return std::unexpected(ReportError{ReportErrorKind::reading, describe(guard.error())});
    }
    bool old_server = false;
    auto connection = open_connection(options, old_server);
    // The login has its own bound; an interruption meanwhile ends the run right after it.
    if (const auto interrupted = interruption()) {
        return std::unexpected(interruption_error(*interrupted, time_limit));
    }
    if (!connection) {
        const std::optional<unsigned> code = server_code_of(connection.error());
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
    InventorySnapshot snapshot{std::move(*guard), std::move(*connection), options, time_limit};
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
    // A read cut off by an interruption fails as a lost connection: the interruption is the news.
    if (const auto interrupted = interruption()) {
        return interruption_error(*interrupted, time_limit_);
    }
    const unsigned code = mysql_errno(connection_.get());
    const SubmissionError error = connection_error(connection_.get(), *options_);
    return ReportError{error_kind_of_server_code(code, ReportErrorKind::reading),
                       error.display_text()};
}

void InventorySnapshot::give_up()
{
    // Shut first: freeing a streamed result reads it to its end, which for a server that sends
    // without end is never.
    mariadb_cancel(connection_.get());
    watched_.reset();
    // A server busy with the query (sorting, waiting for a lock) does not notice a closed
    // connection until it next writes: the query is killed from a second connection, as the
    // same account may do for its own. Best effort, within the login's own bound.
    bool old_server = false;
    if (auto killer = open_connection(*options_, old_server)) {
        const std::string kill = kill_query_statement(thread_id_);
        (void)mysql_real_query(killer->get(), kill.data(), kill.size());
    }
}

std::expected<void, ReportError> InventorySnapshot::execute(std::string_view statement)
{
    if (mysql_real_query(connection_.get(), statement.data(), statement.size()) != 0) {
        ReportError error = failure();
        if (mysql_errno(connection_.get()) >= CR_MIN_ERROR) {
            give_up();
        }
        return std::unexpected(std::move(error));
    }
    // A statement without rows answers with none: rows from a server here are not read (they
    // might never end) and the server is not read from again.
    if (mysql_field_count(connection_.get()) > 0) {
        give_up();
        return std::unexpected(ReportError{ReportErrorKind::reading,
                                           "the server answered a statement that returns no "
                                           "rows with rows"});
    }
    return {};
}

std::expected<void, ReportError>
InventorySnapshot::stream(std::string_view query, std::size_t columns, const RowHandler& handler)
{
    MYSQL* handle = connection_.get();
    // A server's error ended the statement on the server; a client's (a timeout, a connection
    // cut off) may leave it running there.
    const auto failed = [this, handle]() {
        ReportError error = failure();
        if (mysql_errno(handle) >= CR_MIN_ERROR || interruption()) {
            give_up();
        }
        return std::unexpected(std::move(error));
    };
    if (mysql_real_query(handle, query.data(), query.size()) != 0) {
        return failed();
    }
    const Result result{mysql_use_result(handle)};
    if (!result) {
        return failed();
    }
    if (mysql_num_fields(result.get()) != columns) {
        const std::size_t answered = mysql_num_fields(result.get());
        give_up();
        return std::unexpected(ReportError{ReportErrorKind::reading,
                                           "the server answered with " + std::to_string(answered) +
                                               " columns instead of " + std::to_string(columns)});
    }
    std::vector<std::optional<std::string_view>> fields(columns);
    while (const MYSQL_ROW row = mysql_fetch_row(result.get())) {
        if (const auto interrupted = interruption()) {
            give_up();
            return std::unexpected(interruption_error(*interrupted, time_limit_));
        }
        if (++rows_ > k_max_report_rows) {
            give_up();
            return std::unexpected(
                ReportError{ReportErrorKind::reading, "el servidor envió más de " +
                                                          std::to_string(k_max_report_rows) +
                                                          " filas, el límite del informe"});
        }
        const unsigned long* lengths = mysql_fetch_lengths(result.get());
        for (std::size_t i = 0; i < columns; ++i) {
            fields[i] = row[i] == nullptr
                            ? std::nullopt
                            : std::optional<std::string_view>{std::in_place, row[i], lengths[i]};
        }
        if (auto handled = handler(fields); !handled) {
            // Before the result is freed, which would read it to its end first.
            give_up();
            return handled;
        }
    }
    // The end of the rows or a broken connection: only the error code tells them apart.
    if (mysql_errno(handle) != 0 || interruption()) {
        return failed();
    }
    return {};
}

std::expected<void, ReportError> InventorySnapshot::finish()
{
    return execute("COMMIT");
}

} // namespace inventario
