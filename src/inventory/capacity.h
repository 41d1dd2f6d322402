#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "inventory/line_writer.h"
#include "inventory/value_lines.h"

namespace inventario {

inline constexpr std::array<std::string_view, 6> capacity_units{"B", "KB", "MB", "GB", "TB", "PB"};

struct CapacitySummary {
    std::string list_text;
    std::string total_text;
};

// The byte count as a figure like "465 GB".
std::string format_capacity(std::int64_t bytes);

// The byte count that a figure like "465 GB" stands for: the smallest one that format_capacity
// writes as that figure ("1 KB" is 1025, since 1024 bytes are "1024 B"), so that figures and byte
// counts sort alike; a figure that format_capacity never writes ("0 KB", "2000 MB") counts as the
// number times its unit. nullopt for any other text and for counts past the 64-bit range.
std::optional<std::int64_t> capacity_bytes(std::string_view figure);

// Figures and total of one query's value lines; each non-empty line that is not a whole number
// is reported on out as it is met. The total saturates at the 64-bit limits.
std::expected<CapacitySummary, Stop> summarize_capacities(const ValueLines& lines, LineWriter& out);

} // namespace inventario
