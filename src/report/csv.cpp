#include "report/csv.h"

#include "base/text.h"

namespace inventario {

namespace {

// What makes a spreadsheet take a cell for a formula (Excel runs "+", "-" and "@" as well as "=",
// and skips a leading tab or carriage return).
constexpr std::string_view k_formula_starts{"=+-@\t\r"};
// Where an import that splits on "," or a tab rather than on ";" may begin a cell: it takes the
// quotes of a field for text when the field does not begin its cell, and then also ends a line at
// a line break inside the field.
constexpr std::string_view k_cell_boundaries{",\t\r\n"};
// What an import may skip at the beginning of a cell: spaces when it trims them, quotes when it
// reads them.
constexpr std::string_view k_skipped_at_cell_start{" \""};
constexpr std::string_view k_needs_quotes{",;\t\"\r\n"};
constexpr std::string_view k_replacement = "\xEF\xBF\xBD"; // U+FFFD, as for ill-formed bytes

void append_field(std::string& out, std::string_view text)
{
    const bool quoted = text.find_first_of(k_needs_quotes) != std::string_view::npos;
    if (quoted) {
        out += '"';
    }
    bool cell_start = true;
    for (const char c : text) {
        if (cell_start && k_formula_starts.contains(c)) {
            out += '\'';
        }
        if (c == '"') {
            out += "\"\"";
        } else if (c == '\0') {
            out += k_replacement;
        } else {
            out += c;
        }
        if (k_cell_boundaries.contains(c)) {
            cell_start = true;
        } else if (!k_skipped_at_cell_start.contains(c)) {
            cell_start = false;
        }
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
