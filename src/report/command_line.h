#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace inventario {

inline constexpr std::int64_t k_default_stale_days = 90;
inline constexpr std::int64_t k_max_stale_days = 36500;

// What a command line asks of the report.
struct ReportRequest {
    bool help = false;
    std::int64_t stale_days = k_default_stale_days;
    std::filesystem::path output = "inventario.html";
    std::optional<std::filesystem::path> csv;
    std::optional<std::filesystem::path> changes_csv;
};

// The usage that --help prints, in Spanish.
extern const std::string_view k_report_usage;

// The request of the arguments after the program's name (UTF-8):
// [--stale-days N] [--csv FILE] [--csv-cambios FILE] [OUTPUT], also --name=value, and --help; "--"
// ends the options. On failure the one line that says what is wrong with them.
std::expected<ReportRequest, std::string>
parse_report_arguments(std::span<const std::string> arguments);

} // namespace inventario
