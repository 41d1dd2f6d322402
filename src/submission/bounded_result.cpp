#include "submission/bounded_result.h"

#include <cstdint>
#include <string>

#include "submission/client_platform.h"
#include "submission/connection_pool.h"

namespace inventario {

namespace {

constexpr unsigned char k_eof_marker = 0xFE;
constexpr unsigned char k_null_marker = 0xFB;
constexpr unsigned char k_local_file_marker = 0xFB;
// An EOF packet is shorter than this; a row may also start with 0xFE (an 8-byte length).
constexpr unsigned long k_eof_packet_limit = 8;

SubmissionError refused(std::string detail)
{
    return SubmissionError{SubmissionErrorKind::packet, std::move(detail)};
}

std::string column_mismatch(std::uint64_t answered, std::size_t expected)
{
    return "the server answered with " + std::to_string(answered) + " columns instead of " +
           std::to_string(expected);
}

// The next packet of the answer; the server's error packet and a lost connection are the
// connection's failure (Connector/C's reader records them).
std::expected<std::span<const unsigned char>, SubmissionError>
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
std::expected<std::uint64_t, SubmissionError>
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
        return std::unexpected(refused("the server asked for a local file"));
    }
    const auto count = take_length(*packet);
    if (!count) {
        return std::unexpected(refused("the server's answer begins with no column count"));
    }
    return *count;
}

} // namespace

std::expected<void, SubmissionError> run_statement(MYSQL* connection, std::string_view statement,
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

std::expected<StreamedRows, SubmissionError> StreamedRows::start(MYSQL* connection,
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
            return std::unexpected(refused("the server sent more column definitions than the " +
                                           std::to_string(columns) + " columns it announced"));
        }
    }
    if (definitions != columns) {
        return std::unexpected(refused("the server sent " + std::to_string(definitions) +
                                       " column definitions instead of " +
                                       std::to_string(columns)));
    }
    return StreamedRows{connection, options};
}

std::expected<bool, SubmissionError> StreamedRows::next(std::span<RowField> fields)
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
        return std::unexpected(refused("a row of the answer does not hold " +
                                       std::to_string(fields.size()) + " columns"));
    }
    return true;
}

} // namespace inventario
