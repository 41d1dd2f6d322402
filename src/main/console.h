#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "inventory/line_writer.h"

namespace inventario {

enum class OutputStream { standard_output, standard_error };

// The longest line that read_line hands out, line feed included: far above any real name, low
// enough that endless input without a line feed cannot exhaust memory.
inline constexpr std::size_t k_max_input_line = 1024 * 1024;

// The text as the console shows it: ill-formed UTF-8, every C0 and C1 control character, DEL,
// the bidirectional marks, embeddings, overrides and isolates (U+061C, U+200E, U+200F, U+202A to
// U+202E, U+2066 to U+2069), the line and paragraph separators (U+2028, U+2029) and the
// invisible format characters (U+200B, U+2060 to U+2064, U+206A to U+206F, U+FEFF) replaced by
// U+FFFD, so that text from outside (a server's message, a wmic line) can neither move the
// cursor, clear the screen, start a line of its own, reorder what follows it nor hide characters.
void append_console_text(std::string& out, std::string_view text);

// What the run sequence asks of the console: lines out on either stream, lines in. Console is
// the real one; the run's tests record with their own.
class LineConsole : public LineWriter {
public:
    // Writes the line, as append_console_text shows it, and a line feed on standard output,
    // passed on at once; a failed write is a stop that names the stream.
    std::expected<void, Stop> write_line(std::string_view line) override = 0;

    // Writes the lines on standard output as write_line does, all of them in one write: a
    // screen of many lines is one system call, and reaches the console whole.
    virtual std::expected<void, Stop> write_lines(std::span<const std::string_view> lines) = 0;

    // The same as write_line on standard error.
    virtual std::expected<void, Stop> write_error_line(std::string_view line) = 0;

    // The next line of standard input with its line feed (and carriage return), or the rest of
    // the input before its end, or empty text once it has ended; invalid_data if it is not UTF-8
    // or longer than k_max_input_line.
    virtual std::expected<std::string, Failure> read_line() = 0;

    // Reads past the next line feed, or to the end of the input, keeping none of what it reads.
    virtual std::expected<void, Failure> skip_line() = 0;
};

// The process's standard streams, written and read as whole lines of UTF-8 text. A stream the
// process does not have drops what is written to it and reads as ended input.
class Console final : public LineConsole {
public:
    Console();
    ~Console() override;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    std::expected<void, Stop> write_line(std::string_view line) override;
    std::expected<void, Stop> write_lines(std::span<const std::string_view> lines) override;
    std::expected<void, Stop> write_error_line(std::string_view line) override;
    std::expected<std::string, Failure> read_line() override;
    std::expected<void, Failure> skip_line() override;

private:
    struct Platform; // the native streams, in console_posix.cpp / console_windows.cpp

    std::expected<void, Stop> write(OutputStream stream, std::span<const std::string_view> lines);
    // Writes all bytes, or drops them when the process lacks the stream.
    std::expected<void, Failure> write_bytes(OutputStream stream, std::string_view bytes);
    // Appends the next chunk of standard input to pending_; false at its end.
    std::expected<bool, Failure> read_chunk();

    std::unique_ptr<Platform> platform_;
    std::string pending_; // input read but not yet handed out
    std::string line_;    // the lines being written, reused
    bool input_ended_ = false;
};

} // namespace inventario
