#include "inventory/command_line.h"

#include <cstddef>
#include <utility>

namespace inventario {

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// Appends one argument so that the C runtime's parser gives it back unchanged.
void append_argument(std::string& command_line, std::string_view argument)
{
    const bool quoted = argument.empty() || argument.find_first_of(" \t") != std::string_view::npos;
    if (quoted) {
        command_line += '"';
    }
    // Backslashes mean something only directly before a quotation mark, so the text is copied in
    // pieces that end at each quotation mark, and only the backslashes before it are doubled.
    std::size_t pos = 0;
    for (std::size_t quote = argument.find('"'); quote != std::string_view::npos;
         quote = argument.find('"', pos)) {
        const std::string_view piece = argument.substr(pos, quote - pos);
        command_line += piece;
        const std::size_t backslashes = piece.size() - (piece.find_last_not_of('\\') + 1);
        command_line.append(backslashes + 1, '\\');
        command_line += '"';
        pos = quote + 1;
    }
    const std::string_view rest = argument.substr(pos);
    command_line += rest;
    if (quoted) {
        // The closing quotation mark must not be escaped by backslashes that end the argument.
        command_line.append(rest.size() - (rest.find_last_not_of('\\') + 1), '\\');
        command_line += '"';
    }
}

} // namespace

std::string windows_command_line(std::string_view program, std::span<const std::string> arguments)
{
    std::string command_line;
    command_line += '"';
    command_line += program;
    command_line += '"';
    for (const std::string& argument : arguments) {
        command_line += ' ';
        append_argument(command_line, argument);
    }
    return command_line;
}

std::vector<std::string> split_windows_command_line(std::string_view command_line)
{
    std::vector<std::string> words;
    const std::size_t size = command_line.size();
    std::size_t pos = 0;

    // The program name knows no escapes: quotation marks only toggle, backslashes are literal.
    std::string program;
    bool in_quotes = false;
    for (; pos < size; ++pos) {
        const char c = command_line[pos];
        if (c == '"') {
            in_quotes = !in_quotes;
        } else if (is_blank(c) && !in_quotes) {
            break;
        } else {
            program += c;
        }
    }
    words.push_back(std::move(program));

    for (;;) {
        while (pos < size && is_blank(command_line[pos])) {
            ++pos;
        }
        if (pos == size) {
            break;
        }
        std::string word;
        in_quotes = false;
        while (pos < size) {
            const char c = command_line[pos];
            if (c == '\\') {
                const std::size_t run_end = command_line.find_first_not_of('\\', pos);
                const std::size_t backslashes =
                    (run_end == std::string_view::npos ? size : run_end) - pos;
                pos += backslashes;
                if (pos < size && command_line[pos] == '"') {
                    word.append(backslashes / 2, '\\');
                    if (backslashes % 2 != 0) {
                        word += '"';
                        ++pos;
                    }
                } else {
                    word.append(backslashes, '\\');
                }
            } else if (c == '"') {
                if (in_quotes && pos + 1 < size && command_line[pos + 1] == '"') {
                    // Since 2008 the C runtime reads "" inside quotes as one quotation mark and
                    // stays inside the quotes.
                    word += '"';
                    pos += 2;
                } else {
                    in_quotes = !in_quotes;
                    ++pos;
                }
            } else if (is_blank(c) && !in_quotes) {
                break;
            } else {
                word += c;
                ++pos;
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

} // namespace inventario
