#pragma once

#include <expected>

#include "base/failure.h"
#include "report/buffered_file.h"
#include "report/fleet_pass.h"

namespace inventario {

// The CSV of machines, one line a machine in the order of their names, days counted to now;
// each stored text written by append_csv_field.
std::expected<void, Failure> write_machines_csv(BufferedFile& file, const Fleet& fleet,
                                                DateKey now);

// The CSV of changes, one line a change in the order of the data.
std::expected<void, Failure> write_changes_csv(BufferedFile& file, const Fleet& fleet);

} // namespace inventario
