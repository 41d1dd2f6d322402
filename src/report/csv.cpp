#include "report/csv.h"

#include "base/text.h"

namespace inventario {

namespace {

void append_field(std::string& out, std::string_view text)
{
    constexpr std::string_view formula_starts{"=+-@\t\r"};
    const bool formula =
        !text.empty() && formula_starts.find(text.front()) != std::string_view::npos;
    constexpr std::string_view needs_quotes{"\";\r\n"};
    const bool quoted = text.find_first_of(needs_quotes) != std::string_view::npos;
    if (quoted) {
        out += '"';
    }
    if (formula) {
        out += '\'';
    }
    for (const char c : text) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    if (quoted) {
        out += '"';
    }
}

} // namespace

void append_csv_field(std::string& out, std::string_view text)
{
    if (is_well_formed_utf8(text)) {
        append_field(out, text);
    } else {
        append_field(out, decode_utf8(text));
    }
}

} // namespace inventario
