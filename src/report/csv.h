#pragma once

#include <string>
#include <string_view>

namespace inventario {

// The separator of the report's CSV: what Excel expects in Spanish-language locales.
inline constexpr char k_csv_separator = ';';

// Appends the text as one CSV field (RFC 4180): ill-formed UTF-8 repaired and NUL replaced, both
// by U+FFFD; quoted when it holds ";", ",", a tab, a quote or a line break, with quotes doubled.
// A spreadsheet that splits on "," (Excel in an English locale) or on a tab begins a cell inside
// such a field, so wherever a cell may begin (the start of the text and after each ",", tab,
// carriage return or line feed, spaces and quotes skipped) a "=", "+", "-", "@", tab or carriage
// return gets a "'" in front: the spreadsheet shows it as text instead of running it as a
// formula.
void append_csv_field(std::string& out, std::string_view text);

} // namespace inventario
