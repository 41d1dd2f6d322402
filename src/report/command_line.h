#pragma once

#include <chrono>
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
// The whole report's time, from the login to the last file in place: far above what a real
// fleet takes (seconds), and the bound on a server that sends slowly or never ends.
inline constexpr std::chrono::seconds k_default_time_limit{1800};
inline constexpr std::chrono::seconds k_max_time_limit{7 * 24 * 3600};

// What a command line asks of the report.
struct ReportRequest {
    bool help = false;
    std::int64_t stale_days = k_default_stale_days;
    std::filesystem::path output = "inventario.html";
    std::optional<std::filesystem::path> csv;
    std::optional<std::filesystem::path> changes_csv;
    std::chrono::seconds time_limit = k_default_time_limit;
};

// The usage that --help prints, in Spanish.
extern const std::string_view k_report_usage;

// The request of the arguments after the program's name (UTF-8):
// [--stale-days N] [--csv FILE] [--csv-cambios FILE] [--time-limit SECONDS] [OUTPUT], also
// --name=value, and --help; "--" ends the options. On failure the one line that says what is
// wrong with them.
std::expected<ReportRequest, std::string>
parse_report_arguments(std::span<const std::string> arguments);

// Refuses a CSV that is the page itself by another spelling or link: the same file when both
// exist (a hard link, a symbolic link); otherwise the same folder, by its identity, and the same
// last name as the file system compares names (ignoring case on Windows). On failure the one
// line, as parse_report_arguments gives it.
std::expected<void, std::string> check_distinct_outputs(const ReportRequest& request);

// Refuses an output name (the page, a CSV) that holds a symbolic link or anything but a regular
// file (a folder, a FIFO, a device, a socket): the report neither follows nor replaces it. On
// failure the one line that names it.
std::expected<void, std::string> check_output_kinds(const ReportRequest& request);

} // namespace inventario
