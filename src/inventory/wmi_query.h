#pragma once

#include <expected>
#include <filesystem>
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

// The wmic executable of a run, or the failure of its lookup.
using WmicProgram = std::expected<std::filesystem::path, Failure>;

// Looks wmic up (find_program): once per run, since the folders it searches are the same for all
// eight queries and each look costs a file check per folder.
WmicProgram find_wmic();

// Runs "wmic class get property" from the looked-up wmic, with the withheld environment
// variables left out of its environment, and returns its value lines; a failed lookup, a wmic
// that cannot be run, or one that writes more than k_captured_output_limit bytes, is a stop with
// "Error al obtener el " + property + " de " + class.
std::expected<ValueLines, Stop>
query_wmi_property(const WmicProgram& wmic, std::string_view class_name, std::string_view property,
                   std::span<const std::string_view> withheld, KeptLines kept = KeptLines::all);

} // namespace inventario
