#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace inventario {

// The value lines of a wmic output: decoded (UTF-8, or UTF-16LE after an FF FE byte-order mark),
// cut at line feeds, one trailing carriage return removed, the header line dropped, each trimmed.
std::vector<std::string> value_lines(std::string_view captured_output);

} // namespace inventario
