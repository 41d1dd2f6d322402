#include "main/console.h"

#include <cstddef>
#include <utility>

#include "inventory/text.h"

namespace inventario {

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
    line_.assign(line);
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
    std::size_t searched = 0;
    std::size_t line_feed = pending_.find('\n');
    while (line_feed == std::string::npos && !input_ended_) {
        searched = pending_.size();
        auto more = read_chunk();
        if (!more) {
            return std::unexpected(std::move(more.error()));
        }
        input_ended_ = !*more;
        line_feed = pending_.find('\n', searched);
    }
    const std::size_t length = line_feed == std::string::npos ? pending_.size() : line_feed + 1;
    std::string line = pending_.substr(0, length);
    pending_.erase(0, length);
    if (!is_well_formed_utf8(line)) {
        return std::unexpected(
            Failure{FailureKind::invalid_data, 0, "standard input is not well-formed UTF-8"});
    }
    return line;
}

} // namespace inventario
