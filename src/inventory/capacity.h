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

// Figures and total of one query's value lines; each non-empty line that is not a whole number
// is reported on out as it is met. The total saturates at the 64-bit limits.
std::expected<CapacitySummary, Stop> summarize_capacities(const ValueLines& lines, LineWriter& out);

} // namespace inventario
