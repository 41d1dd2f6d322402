#include "main/console.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

#include "base/text.h"

namespace inventario {

namespace {

constexpr std::string_view k_replacement = "\xEF\xBF\xBD"; // U+FFFD

bool is_plain_ascii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// The characters that would let a text read otherwise than its characters: controls (C0, DEL,
// C1: cursor moves, screen clears, line starts), the bidirectional marks, embeddings, overrides
// and isolates (they reorder what follows them), the line and paragraph separators, and the
// invisible ones (zero width space, word joiner, invisible operators, the deprecated format
// characters, the byte-order mark). The zero width joiner and non-joiner (U+200C, U+200D) stay:
// Persian, Indic scripts and emoji need them.
bool is_hidden_or_control(char32_t c)
{
    struct Range {
        char32_t first;
        char32_t last;
    };
    constexpr Range ranges[] = {
        {0x0000, 0x001F}, {0x007F, 0x009F}, {0x061C, 0x061C}, {0x200B, 0x200B},
        {0x200E, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x206F}, {0xFEFF, 0xFEFF},
    };
    return std::any_of(std::begin(ranges), std::end(ranges),
                       [c](const Range& range) { return c >= range.first && c <= range.last; });
}

// The code point that begins the well-formed UTF-8 text, and its length in bytes.
std::pair<char32_t, std::size_t> first_code_point(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return {lead, 1};
    }
    const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        c = (c << 6) | (byte(i) & 0x3F);
    }
    return {c, length};
}

} // namespace

void append_console_text(std::string& out, std::string_view text)
{
    if (is_plain_ascii(text)) {
        out += text; // every text of the program's own, and nearly all from outside
        return;
    }
    const std::string decoded = decode_utf8(text);
    std::string_view rest = decoded;
    while (!rest.empty()) {
        const auto [c, length] = first_code_point(rest);
        if (is_hidden_or_control(c)) {
            out += k_replacement;
        } else {
            out += rest.substr(0, length);
        }
        rest.remove_prefix(length);
    }
}

std::expected<void, Stop> Console::write_line(std::string_view line)
{
    return write(OutputStream::standard_output, std::span(&line, 1));
}

std::expected<void, Stop> Console::write_lines(std::span<const std::string_view> lines)
{
    return write(OutputStream::standard_output, lines);
}

std::expected<void, Stop> Console::write_error_line(std::string_view line)
{
    return write(OutputStream::standard_error, std::span(&line, 1));
}

std::expected<void, Stop> Console::write(OutputStream stream,
                                         std::span<const std::string_view> lines)
{
    // One write for the lines, line feeds included, so that each is passed on whole and at once.
    line_.clear();
    for (std::string_view line : lines) {
        append_console_text(line_, line);
        line_ += '\n';
    }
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
