#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "connector/connection.h"
#include "connector/database_error.h"
#include "connector/database_url.h"
#include "report/interruption.h"
#include "report/report_error.h"

namespace inventario {

// One row of a streamed result: each field's bytes, nullopt for NULL; valid during the call.
using ResultRow = std::span<const std::optional<std::string_view>>;
using RowHandler = std::function<std::expected<void, ReportError>(ResultRow)>;

// The most rows that one snapshot reads, all queries together: far above any real fleet's runs,
// and a stop for a server that sends rows without end.
inline constexpr std::uint64_t k_max_report_rows = 50'000'000;

// How long the KILL QUERY of a query given up may take, its login included, whatever
// read_timeout says: the report ends within its time limit and this.
inline constexpr std::chrono::seconds k_giving_up_budget{5};

// One connection that reads the inventory in one consistent, read-only snapshot: every query
// sees the table as it was when the snapshot began, whatever PCs insert meanwhile. From its
// start to its end the snapshot is bounded in time (time_limit, after which the query waiting
// on the server is cut off), interrupted by Ctrl+C, SIGTERM and SIGHUP (the InterruptionGuard
// that the caller holds for the whole report), and bounded in rows (k_max_report_rows); a query
// that it gives up after its own limits, an interruption or a failure of the client is ended on
// the server too, within k_giving_up_budget.
class InventorySnapshot {
public:
    // Logs in as the options say (the program's TLS and login-method rules), checks that the
    // server has window functions, and starts the snapshot; the guard's interruption ends the
    // login at once.
    static std::expected<InventorySnapshot, ReportError> open(const ConnectionOptions& options,
                                                              std::chrono::seconds time_limit,
                                                              const InterruptionGuard& guard);

    // Runs a query that returns rows of `columns` fields and hands each row to the handler as it
    // arrives, without holding the result in memory; an answer of other columns is refused from
    // its first packets, before it is held. The first failure of either ends it at once: the
    // connection is shut and the query killed on the server (KILL QUERY from a second
    // connection), so that a busy server does not go on with it.
    std::expected<void, ReportError> stream(std::string_view query, std::size_t columns,
                                            const RowHandler& handler);

    // Runs a statement that returns no rows; an answer with rows is refused from its first packet.
    std::expected<void, ReportError> execute(std::string_view statement);

    // Ends the snapshot.
    std::expected<void, ReportError> finish();

private:
    InventorySnapshot(Connection connection, const ConnectionOptions& options,
                      std::chrono::seconds time_limit);

    enum class Kill { none, query };

    // The failure of a statement or read as the report shows it; gives up unless the server
    // itself ended the statement, and kills the query unless the server broke the protocol.
    ReportError failed(const DatabaseError& error);
    // Shuts this connection and, when asked, ends the server's work on the query under way.
    void give_up(Kill kill);

    Connection connection_;
    std::unique_ptr<WatchedSocket> watched_;
    const ConnectionOptions* options_;
    std::chrono::seconds time_limit_;
    unsigned long thread_id_;
    std::uint64_t rows_ = 0;
};

// The error of an interruption: Ctrl+C and the rest, or the time limit.
ReportError interruption_error(const Interruption& interruption, std::chrono::seconds time_limit);

// The statement that ends the query of the connection with the server's id `thread_id`.
std::string kill_query_statement(unsigned long thread_id);

// The server's version says that it has window functions: MariaDB 10.2, MySQL 8.0 or later.
bool has_window_functions(bool mariadb, unsigned long version);

// The kind of report error that a failed login or statement is, by the server's error code.
ReportErrorKind error_kind_of_server_code(unsigned code, ReportErrorKind otherwise);

} // namespace inventario
