#include "main/console.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "base/text.h"

namespace inventario {

namespace {

constexpr std::string_view k_replacement = "\xEF\xBF\xBD"; // U+FFFD

bool is_plain_ascii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// Whether the text begins with U+202A to U+202E (embeddings and overrides, E2 80 AA to AE) or
// U+2066 to U+2069 (isolates, E2 81 A6 to A9): they would reorder what the console shows after
// them, so that a line reads otherwise than its characters.
bool is_bidirectional_control(std::string_view text)
{
    if (text.size() < 3 || text[0] != '\xE2') {
        return false;
    }
    const auto second = static_cast<unsigned char>(text[1]);
    const auto third = static_cast<unsigned char>(text[2]);
    return (second == 0x80 && third >= 0xAA && third <= 0xAE) ||
           (second == 0x81 && third >= 0xA6 && third <= 0xA9);
}

} // namespace

void append_console_text(std::string& out, std::string_view text)
{
    if (is_plain_ascii(text)) {
        out += text; // every text of the program's own, and nearly all from outside
        return;
    }
    const std::string decoded = decode_utf8(text);
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        const auto byte = static_cast<unsigned char>(decoded[i]);
        if (byte < 0x20 || byte == 0x7F) {
            out += k_replacement;
        } else if (byte == 0xC2 && i + 1 < decoded.size() &&
                   static_cast<unsigned char>(decoded[i + 1]) <= 0x9F) {
            // U+0080 to U+009F, whose UTF-8 form is C2 80 to C2 9F: CSI and the other C1 codes.
            out += k_replacement;
            ++i;
        } else if (is_bidirectional_control(std::string_view(decoded).substr(i))) {
            out += k_replacement;
            i += 2;
        } else {
            out += decoded[i];
        }
    }
}

std::expected<void, Stop> Console::write_line(std::string_view line)
{
    return write(OutputStream::standard_output, line);
}

std::expected<void, Stop> Console::write_error_line(std::string_view line)
{
    return write(OutputStream::standard_error, line);
}

std::expected<void, Stop> Console::write(OutputStream stream, std::string_view line)
{
    // One write per line, line feed included, so that each line is passed on whole and at once.
    line_.clear();
    append_console_text(line_, line);
    line_ += '\n';
    if (auto written = write_bytes(stream, line_); !written) {
        std::string message = stream == OutputStream::standard_output
                                  ? "Error al escribir en la salida estándar"
                                  : "Error al escribir en la salida de errores";
        return std::unexpected(Stop{std::move(message), std::move(written.error())});
    }
    return {};
}

std::expected<std::string, Failure> Console::read_line()
{
    const auto too_long = [] {
        return Failure{FailureKind::invalid_data, 0,
                       "a line of standard input is longer than " +
                           std::to_string(k_max_input_line) + " bytes"};
    };
    std::size_t searched = 0;
    std::size_t line_feed = pending_.find('\n');
    while (line_feed == std::string::npos && !input_ended_) {
        if (pending_.size() >= k_max_input_line) {
            return std::unexpected(too_long());
        }
        searched = pending_.size();
        auto more = read_chunk();
        if (!more) {
            return std::unexpected(std::move(more.error()));
        }
        input_ended_ = !*more;
        line_feed = pending_.find('\n', searched);
    }
    const std::size_t length = line_feed == std::string::npos ? pending_.size() : line_feed + 1;
    if (length > k_max_input_line) {
        return std::unexpected(too_long());
    }
    std::string line = pending_.substr(0, length);
    pending_.erase(0, length);
    if (!is_well_formed_utf8(line)) {
        return std::unexpected(
            Failure{FailureKind::invalid_data, 0, "standard input is not well-formed UTF-8"});
    }
    return line;
}

std::expected<void, Failure> Console::skip_line()
{
    while (true) {
        const std::size_t line_feed = pending_.find('\n');
        if (line_feed != std::string::npos) {
            pending_.erase(0, line_feed + 1);
            return {};
        }
        pending_.clear(); // what has been read is dropped at once, however long the line
        if (input_ended_) {
            return {};
        }
        auto more = read_chunk();
        if (!more) {
            return std::unexpected(std::move(more.error()));
        }
        input_ended_ = !*more;
    }
}

} // namespace inventario
