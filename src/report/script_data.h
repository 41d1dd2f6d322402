#pragma once

#include <string>
#include <string_view>

namespace inventario {

// Appends the text as a JSON string that is safe inside a <script> block of a page: quoted,
// with ill-formed UTF-8 repaired to U+FFFD first, and with <, >, &, U+2028 and U+2029 escaped
// beside what JSON itself requires, so that "</script>" or "<!--" in a value cannot end or change
// the block. The one place where outside text becomes script data.
void append_script_data_string(std::string& out, std::string_view text);

} // namespace inventario
