#include "inventory/value_lines.h"

#include <algorithm>
#include <cstddef>

#include "base/text.h"

namespace inventario {

namespace {

// Wine's wmic writes UTF-16LE with this mark into a pipe; Windows' wmic writes 8-bit text.
constexpr std::string_view k_utf16le_byte_order_mark = "\xFF\xFE";

} // namespace

ValueLines::ValueLines(std::initializer_list<std::string_view> lines)
{
    for (const std::string_view line : lines) {
        push_back(line);
    }
}

ValueLines::ValueLines(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        push_back(line);
    }
}

void ValueLines::push_back(std::string_view line)
{
    text_.append(line);
    text_.push_back('\n');
    ++count_;
}

ValueLines value_lines(std::string_view captured_output)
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

    ValueLines lines;
    // The lines are never longer than the text they come from, plus the line feed of the last.
    lines.reserve(text.size() + 1);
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
        lines.push_back(trim_white_space(line));
    }
    return lines;
}

std::optional<std::size_t> FirstValueLineEnd::find(std::string_view output)
{
    if (output == k_utf16le_byte_order_mark.substr(0, 1)) {
        return std::nullopt; // one byte cannot tell the encoding yet
    }
    if (!output.starts_with(k_utf16le_byte_order_mark)) {
        // In UTF-8 and in what decoding replaces, a 0A byte is always a line feed.
        while (scanned_ < output.size()) {
            const std::size_t line_feed = output.find('\n', scanned_);
            if (line_feed == std::string_view::npos) {
                scanned_ = output.size();
                return std::nullopt;
            }
            scanned_ = line_feed + 1;
            if (++line_feeds_ == 2) {
                return scanned_;
            }
        }
        return std::nullopt;
    }
    // UTF-16LE: a line feed is the code unit 000A, at an even offset after the mark.
    scanned_ = std::max(scanned_, k_utf16le_byte_order_mark.size());
    while (scanned_ + 1 < output.size()) {
        const bool line_feed = output[scanned_] == '\n' && output[scanned_ + 1] == '\0';
        scanned_ += 2;
        if (line_feed && ++line_feeds_ == 2) {
            return scanned_;
        }
    }
    return std::nullopt;
}

} // namespace inventario
