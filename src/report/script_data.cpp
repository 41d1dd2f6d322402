/*
 * Quotes a text as a JSON string for a script block. The public function checks the UTF-8 and adds
 * the quotes, and append_escaped copies runs of plain bytes whole and escapes the rest.
 */
#include "report/script_data.h"

#include <array>

#include "base/text.h"

namespace inventario {

namespace {

void append_escaped(std::string& out, std::string_view text)
{
    constexpr std::array<char, 16> hex{'0', '1', '2', '3', '4', '5', '6', '7',
                                       '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    const auto unicode_escape = [&out, &hex](unsigned code) {
        out += "\\u";
        out += hex[(code >> 12) & 0xF];
        out += hex[(code >> 8) & 0xF];
        out += hex[(code >> 4) & 0xF];
        out += hex[code & 0xF];
    };
    std::size_t plain = 0; // start of the bytes that need no escape, appended in one piece
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // U+2028 and U+2029 are E2 80 A8 and E2 80 A9 in UTF-8, and masking the last byte's low
        // bit matches both; the bound check keeps a sequence cut off at the end from being read
        // past.
        const bool line_separator = byte == 0xE2 && i + 2 < text.size() &&
                                    static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                                    (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xA8;
        if (byte >= 0x20 && byte != '"' && byte != '\\' && byte != '<' && byte != '>' &&
            byte != '&' && !line_separator) {
            continue;
        }
        out.append(text, plain, i - plain);
        switch (byte) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (line_separator) {
                // The low bit of the third byte picks U+2028 or U+2029, and i += 2 skips the two
                // bytes now escaped.
                unicode_escape(0x2028 + (static_cast<unsigned char>(text[i + 2]) & 1));
                i += 2;
            } else {
                unicode_escape(byte);
            }
            break;
        }
        plain = i + 1;
    }
    out.append(text, plain);
}

} // namespace

void append_script_data_string(std::string& out, std::string_view text)
{
    out += '"';
    if (is_well_formed_utf8(text)) {
        append_escaped(out, text);
    } else {
        append_escaped(out, decode_utf8(text));
    }
    out += '"';
}

} // namespace inventario
