#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "base/failure.h"
#include "report/buffered_file.h"
#include "report/fleet_pass.h"

namespace inventario {

// The moment of the report: the server's NOW() in the snapshot.
struct ReportMoment {
    std::string generated; // as the server writes it
    DateKey now = 0;
};

// Writes the page: its text before the data, the data as one JSON object of the contract's
// tables, a column at a time, with every text once in a dictionary, and the text after it. Each
// stored text is written as script data by append_script_data_string.
std::expected<void, Failure> write_page(BufferedFile& page, const Fleet& fleet,
                                        const ReportMoment& moment, std::int64_t stale_days);

} // namespace inventario
