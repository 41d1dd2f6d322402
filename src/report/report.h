#pragma once

#include <expected>
#include <span>
#include <string>

#include "report/command_line.h"
#include "report/report_error.h"

namespace inventario {

inline constexpr int k_report_failed_status = 1;
inline constexpr int k_bad_arguments_status = 2;

// Reads the inventory in one snapshot and writes the page (and the CSVs) that the request asks
// for, all installed together: on a failure or an interruption (Ctrl+C and the rest, the time
// limit) before the first rename none is, and the previous files stay; a rename that fails after
// others says which were installed.
std::expected<void, ReportError> write_report(const ReportRequest& request);

// The whole program: the arguments, the report, the one line of a failure; the exit status.
int run_report(std::span<const std::string> arguments);

} // namespace inventario
