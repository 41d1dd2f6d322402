#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include <mysql.h>

#include "connector/database_error.h"
#include "connector/database_url.h"

namespace inventario {

// Connector/C reads every column definition that a server sends before its caller sees the
// count, whatever the count said: 2,000,000 small definitions take 600 MB. Our statements are
// therefore sent with mysql_send_query and their answers read here, packet by packet, against
// the number of columns that the statement has.

// Runs a statement that returns no rows; an answer with columns (or a request for a local file)
// is refused from its first packet. The server's error and a lost connection are the
// connection's own failure.
std::expected<void, DatabaseError> run_statement(MYSQL* connection, std::string_view statement,
                                                 const ConnectionOptions& options);

// The most parameters that a statement of ours that Connector/C prepares may have.
inline constexpr unsigned k_statement_parameter_limit = 64;

// Makes Connector/C refuse, on this connection, every result whose column definitions it would
// read and hold itself (our statements that return rows are read by StreamedRows; the prepared
// INSERT has none), and read a prepared statement's parameter definitions one at a time without
// holding them: at most k_statement_parameter_limit, and no more than its answer announced.
void bound_library_results(MYSQL* connection);

// One field of a text-protocol row: its bytes, nullopt for NULL.
using RowField = std::optional<std::string_view>;

// Splits one text-protocol row packet into exactly fields.size() fields, which point into the
// packet; false when the packet does not hold exactly that many.
bool split_text_row(std::span<const unsigned char> packet, std::span<RowField> fields);

// The rows of one query, read from the server one at a time as the caller asks for them; the
// result must have exactly the columns given, which is checked on the count and on each
// definition as it arrives, before the next is read.
class StreamedRows {
public:
    static std::expected<StreamedRows, DatabaseError> start(MYSQL* connection,
                                                            std::string_view query,
                                                            std::size_t columns,
                                                            const ConnectionOptions& options);

    // Reads the next row into fields (columns long, pointing into the connection's buffer until
    // the next call); false at the end of the rows.
    std::expected<bool, DatabaseError> next(std::span<RowField> fields);

private:
    StreamedRows(MYSQL* connection, const ConnectionOptions& options)
        : connection_{connection}, options_{&options}
    {
    }

    MYSQL* connection_;
    const ConnectionOptions* options_;
    bool ended_ = false;
};

} // namespace inventario
