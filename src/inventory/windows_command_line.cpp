#include "inventory/windows_command_line.h"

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

// The program name from the start of the command line up to pos, the first blank outside
// quotes. It knows no escapes: quotation marks only toggle, backslashes are literal.
std::string read_program_name(std::string_view command_line, std::size_t& pos)
{
    std::string program;
    bool in_quotes = false;
    for (; pos < command_line.size(); ++pos) {
        const char c = command_line[pos];
        if (c == '"') {
            in_quotes = !in_quotes;
        } else if (is_blank(c) && !in_quotes) {
            break;
        } else {
            program += c;
        }
    }
    return program;
}

// A run of backslashes at pos: before a quotation mark each pair is one backslash and an odd one
// escapes the mark; elsewhere they are literal. Moves pos past what it read.
void append_backslashes(std::string_view command_line, std::size_t& pos, std::string& word)
{
    const std::size_t run_end = command_line.find_first_not_of('\\', pos);
    const std::size_t backslashes =
        (run_end == std::string_view::npos ? command_line.size() : run_end) - pos;
    pos += backslashes;
    if (pos < command_line.size() && command_line[pos] == '"') {
        word.append(backslashes / 2, '\\');
        if (backslashes % 2 != 0) {
            word += '"';
            ++pos;
        }
    } else {
        word.append(backslashes, '\\');
    }
}

// The argument that begins at pos, by the C runtime's rules; pos ends at the blank after it or
// at the end.
std::string read_argument(std::string_view command_line, std::size_t& pos)
{
    const std::size_t size = command_line.size();
    std::string word;
    bool in_quotes = false;
    while (pos < size) {
        const char c = command_line[pos];
        if (c == '\\') {
            append_backslashes(command_line, pos, word);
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
    return word;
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
    std::size_t pos = 0;
    words.push_back(read_program_name(command_line, pos));
    for (;;) {
        while (pos < command_line.size() && is_blank(command_line[pos])) {
            ++pos;
        }
        if (pos == command_line.size()) {
            break;
        }
        words.push_back(read_argument(command_line, pos));
    }
    return words;
}

} // namespace inventario
