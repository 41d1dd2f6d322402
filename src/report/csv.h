#pragma once

#include <string>
#include <string_view>

namespace inventario {

// The separator of the report's CSV: what Excel expects in Spanish-language locales.
inline constexpr char k_csv_separator = ';';

// Appends the text as one CSV field (RFC 4180): ill-formed UTF-8 repaired to U+FFFD, quoted when
// it holds the separator, a quote or a line break, with quotes doubled. A value that begins with
// "=", "+", "-", "@", a tab or a carriage return gets a "'" in front, so that a spreadsheet shows
// it as text instead of running it as a formula.
void append_csv_field(std::string& out, std::string_view text);

} // namespace inventario
