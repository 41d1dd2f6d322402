#include "inventory/value_lines.h"

#include <algorithm>
#include <cstddef>

#include "inventory/text.h"

namespace inventario {

namespace {

// Wine's wmic writes UTF-16LE with this mark into a pipe; Windows' wmic writes 8-bit text.
constexpr std::string_view k_utf16le_byte_order_mark = "\xFF\xFE";

} // namespace

std::vector<std::string> value_lines(std::string_view captured_output)
{
    // Well-formed UTF-8 is split where it lies; only other output is decoded into a new text.
    std::string decoded;
    std::string_view text = captured_output;
    if (captured_output.starts_with(k_utf16le_byte_order_mark)) {
        decoded = decode_utf16le(captured_output.substr(k_utf16le_byte_order_mark.size()));
        text = decoded;
    } else if (!is_well_formed_utf8(captured_output)) {
        decoded = decode_utf8(captured_output);
        text = decoded;
    }

    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
    bool header = true;
    std::size_t pos = 0;
    // A text that ends in a line feed has no empty last line, so the loop stops at the end.
    while (pos < text.size()) {
        const std::size_t line_feed = text.find('\n', pos);
        const std::size_t end = line_feed == std::string_view::npos ? text.size() : line_feed;
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (header) {
            header = false;
            continue;
        }
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.emplace_back(trim_white_space(line));
    }
    return lines;
}

} // namespace inventario
