#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace inventario {

// A whole number by its strict syntax: optional sign, ASCII digits only, signed 64-bit range.
std::optional<std::int64_t> parse_whole_number(std::string_view text);

// A count or size as the system writes it: ASCII digits only, no sign, unsigned 64-bit range.
std::optional<std::uint64_t> parse_unsigned_number(std::string_view text);

} // namespace inventario
