#include "connector/bounded_result.h"

#include <cstdint>
#include <string>

#include <errmsg.h>

#include "connector/client_errors.h"
#include "connector/login.h"
#include "connector/socket_errors.h"

namespace inventario {

namespace {

constexpr unsigned char k_eof_marker = 0xFE;
constexpr unsigned char k_null_marker = 0xFB;
constexpr unsigned char k_local_file_marker = 0xFB;
// An EOF packet is shorter than this; a row may also start with 0xFE (an 8-byte length).
constexpr unsigned long k_eof_packet_limit = 8;

// A refusal of our own reader; the text goes on from k_refusal_prefix.
DatabaseError refused(std::string_view rest)
{
    return DatabaseError{DatabaseErrorKind::packet,
                         std::string{k_refusal_prefix} + std::string{rest}};
}

// Goes on from k_refusal_prefix.
std::string column_mismatch(std::uint64_t answered, std::size_t expected)
{
    return "answered with " + std::to_string(answered) + " columns instead of " +
           std::to_string(expected);
}

// The next packet of the answer; the server's error packet and a lost connection are the
// connection's failure (Connector/C's reader records them).
std::expected<std::span<const unsigned char>, DatabaseError>
read_packet(MYSQL* connection, const ConnectionOptions& options)
{
    const unsigned long length = mysql_net_read_packet(connection);
    if (length == packet_error) {
        return std::unexpected(connection_error(connection, options));
    }
    return std::span<const unsigned char>{connection->net.read_pos, length};
}

bool is_eof(std::span<const unsigned char> packet)
{
    return !packet.empty() && packet[0] == k_eof_marker && packet.size() < k_eof_packet_limit;
}

// A length-encoded integer at the front of bytes, which it then no longer holds; nullopt when
// the bytes end first or the first byte is none of the integer forms (0xFB is NULL, 0xFF none).
std::optional<std::uint64_t> take_length(std::span<const unsigned char>& bytes)
{
    if (bytes.empty()) {
        return std::nullopt;
    }
    const unsigned char first = bytes[0];
    std::size_t size = 0;
    if (first < k_null_marker) {
        bytes = bytes.subspan(1);
        return first;
    }
    switch (first) {
    case 0xFC:
        size = 2;
        break;
    case 0xFD:
        size = 3;
        break;
    case 0xFE:
        size = 8;
        break;
    default:
        return std::nullopt;
    }
    if (bytes.size() <= size) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (std::size_t i = size; i > 0; --i) {
        value = value << 8 | bytes[i];
    }
    bytes = bytes.subspan(size + 1);
    return value;
}

// Sends the query and reads the first packet of its answer: the number of columns, 0 for an OK
// packet; a request for a local file is refused.
std::expected<std::uint64_t, DatabaseError>
send_and_count(MYSQL* connection, std::string_view query, const ConnectionOptions& options)
{
    clear_socket_error();
    if (mysql_send_query(connection, query.data(), static_cast<unsigned long>(query.size())) != 0) {
        return std::unexpected(connection_error(connection, options));
    }
    auto packet = read_packet(connection, options);
    if (!packet) {
        return std::unexpected(std::move(packet.error()));
    }
    if (packet->empty() || (*packet)[0] == 0x00) {
        return 0;
    }
    if ((*packet)[0] == k_local_file_marker) {
        return std::unexpected(refused("asked for a local file"));
    }
    const auto count = take_length(*packet);
    if (!count) {
        return std::unexpected(refused("began its answer with no column count"));
    }
    return *count;
}

using Methods = st_mariadb_methods;

struct LibraryMethods {
    const Methods* library = nullptr;
    Methods bounded{};
};

const LibraryMethods& library_methods(const Methods* library);

// Connector/C's code for a malformed packet, with our own text, which the error table shows as
// the protocol failure that it is; the text goes on from k_refusal_prefix.
void refuse(MYSQL* connection, std::string_view rest)
{
    const std::string detail = std::string{k_refusal_prefix} + std::string{rest};
    library_methods(nullptr).library->set_error(connection, CR_MALFORMED_PACKET, "HY000", "%s",
                                                detail.c_str());
}

// Connector/C reads a result's definitions here, all of them before it looks at the count, with
// the count packet still in the connection's buffer. Rows of a stored result pass.
MYSQL_DATA* refuse_result_definitions(MYSQL* connection, MYSQL_FIELD* fields, unsigned count)
{
    if (fields != nullptr) {
        return library_methods(nullptr).library->db_read_rows(connection, fields, count);
    }
    unsigned char* packet = connection->net.read_pos;
    refuse(connection, column_mismatch(mysql_net_field_length(&packet), 0));
    return nullptr;
}

// A result announced in the answer to a prepared statement's execution, also one whose
// definitions the server leaves out (the cached-metadata form).
int refuse_executed_result(MYSQL* connection)
{
    if (library_methods(nullptr).library->db_read_stmt_result(connection) != 0) {
        return 1;
    }
    if (connection->field_count != 0) {
        refuse(connection, column_mismatch(connection->field_count, 0));
        return 1;
    }
    return 0;
}

my_bool refuse_statement_columns(MYSQL_STMT* statement)
{
    refuse(statement->mysql, column_mismatch(statement->field_count, 0));
    return 1;
}

my_bool skip_parameter_definitions(MYSQL_STMT* statement)
{
    MYSQL* connection = statement->mysql;
    if (statement->param_count > k_statement_parameter_limit) {
        refuse(connection, "announced " + std::to_string(statement->param_count) +
                               " parameters, more than " +
                               std::to_string(k_statement_parameter_limit));
        return 1;
    }
    for (unsigned definitions = 0;;) {
        const unsigned long length = mysql_net_read_packet(connection);
        if (length == packet_error) {
            return 1;
        }
        if (is_eof({connection->net.read_pos, length})) {
            return 0;
        }
        if (++definitions > statement->param_count) {
            refuse(connection, "sent more parameter definitions than the " +
                                   std::to_string(statement->param_count) + " it announced");
            return 1;
        }
    }
}

LibraryMethods make_library_methods(const Methods* library)
{
    LibraryMethods methods{library, *library};
    methods.bounded.db_read_rows = refuse_result_definitions;
    methods.bounded.db_read_stmt_result = refuse_executed_result;
    methods.bounded.db_stmt_get_result_metadata = refuse_statement_columns;
    methods.bounded.db_stmt_get_param_metadata = skip_parameter_definitions;
    return methods;
}

// Connector/C's own method table, which every connection starts with, and ours beside it; made
// on the first call, which passes the library's.
const LibraryMethods& library_methods(const Methods* library)
{
    static const LibraryMethods methods = make_library_methods(library);
    return methods;
}

} // namespace

void bound_library_results(MYSQL* connection)
{
    connection->methods = &library_methods(connection->methods).bounded;
}

std::expected<void, DatabaseError> run_statement(MYSQL* connection, std::string_view statement,
                                                 const ConnectionOptions& options)
{
    const auto count = send_and_count(connection, statement, options);
    if (!count) {
        return std::unexpected(count.error());
    }
    if (*count != 0) {
        return std::unexpected(refused(column_mismatch(*count, 0)));
    }
    return {};
}

bool split_text_row(std::span<const unsigned char> packet, std::span<RowField> fields)
{
    for (RowField& field : fields) {
        if (!packet.empty() && packet[0] == k_null_marker) {
            packet = packet.subspan(1);
            field.reset();
            continue;
        }
        const auto length = take_length(packet);
        if (!length || *length > packet.size()) {
            return false;
        }
        field.emplace(reinterpret_cast<const char*>(packet.data()), *length);
        packet = packet.subspan(*length);
    }
    return packet.empty();
}

std::expected<StreamedRows, DatabaseError> StreamedRows::start(MYSQL* connection,
                                                               std::string_view query,
                                                               std::size_t columns,
                                                               const ConnectionOptions& options)
{
    const auto count = send_and_count(connection, query, options);
    if (!count) {
        return std::unexpected(count.error());
    }
    if (*count != columns) {
        return std::unexpected(refused(column_mismatch(*count, columns)));
    }
    // The definitions are read and dropped one at a time: the rows are all that we use of them.
    std::size_t definitions = 0;
    while (true) {
        const auto packet = read_packet(connection, options);
        if (!packet) {
            return std::unexpected(packet.error());
        }
        if (is_eof(*packet)) {
            break;
        }
        if (++definitions > columns) {
            return std::unexpected(refused("sent more column definitions than the " +
                                           std::to_string(columns) + " columns it announced"));
        }
    }
    if (definitions != columns) {
        return std::unexpected(refused("sent " + std::to_string(definitions) +
                                       " column definitions instead of " +
                                       std::to_string(columns)));
    }
    return StreamedRows{connection, options};
}

std::expected<bool, DatabaseError> StreamedRows::next(std::span<RowField> fields)
{
    if (ended_) {
        return false;
    }
    const auto packet = read_packet(connection_, *options_);
    if (!packet) {
        return std::unexpected(packet.error());
    }
    if (is_eof(*packet)) {
        ended_ = true;
        return false;
    }
    if (!split_text_row(*packet, fields)) {
        return std::unexpected(
            refused("sent a row that does not hold " + std::to_string(fields.size()) + " columns"));
    }
    return true;
}

} // namespace inventario
