#pragma once

#include <expected>
#include <span>
#include <string_view>

#include "base/failure.h"
#include "inventory/value_lines.h"

namespace inventario {

// Which of a query's value lines the caller uses.
enum class KeptLines {
    all,
    first, // at most the first; the rest of the output is read and dropped
};

// Runs "wmic class get property", with the withheld environment variables left out of its
// environment, and returns its value lines; a wmic that cannot be run, or that writes more than
// k_captured_output_limit bytes, is a stop with "Error al obtener el " + property + " de " +
// class.
std::expected<ValueLines, Stop> query_wmi_property(std::string_view class_name,
                                                   std::string_view property,
                                                   std::span<const std::string_view> withheld,
                                                   KeptLines kept = KeptLines::all);

} // namespace inventario
