#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "connector/connection.h"
#include "connector/database_url.h"
#include "report/report_error.h"

namespace inventario {

// One row of a streamed result: each field's bytes, nullopt for NULL; valid during the call.
using ResultRow = std::span<const std::optional<std::string_view>>;
using RowHandler = std::function<std::expected<void, ReportError>(ResultRow)>;

// One connection that reads the inventory in one consistent, read-only snapshot: every query
// sees the table as it was when the snapshot began, whatever PCs insert meanwhile.
class InventorySnapshot {
public:
    // Logs in as the options say (the program's TLS and login-method rules), checks that the
    // server has window functions, and starts the snapshot.
    static std::expected<InventorySnapshot, ReportError> open(const ConnectionOptions& options);

    // Runs a query that returns rows of `columns` fields and hands each row to the handler as it
    // arrives, without holding the result in memory; the first failure of either ends it. An
    // answer of other columns is refused from its first packets, before it is held.
    std::expected<void, ReportError> stream(std::string_view query, std::size_t columns,
                                            const RowHandler& handler);

    // Runs a statement that returns no rows; an answer with rows is refused from its first packet.
    std::expected<void, ReportError> execute(std::string_view statement);

    // Ends the snapshot.
    std::expected<void, ReportError> finish();

private:
    InventorySnapshot(Connection connection, const ConnectionOptions& options)
        : connection_{std::move(connection)}, options_{&options}
    {
    }

    Connection connection_;
    const ConnectionOptions* options_;
};

// The server's version says that it has window functions: MariaDB 10.2, MySQL 8.0 or later.
bool has_window_functions(bool mariadb, unsigned long version);

// The kind of report error that a failed login or statement is, by the server's error code.
ReportErrorKind error_kind_of_server_code(unsigned code, ReportErrorKind otherwise);

} // namespace inventario
