#pragma once

#include <cstdint>
#include <expected>
#include <optional>

#include "report/buffered_file.h"
#include "report/fleet_pass.h"
#include "report/page_data.h"

namespace inventario {

// Writes the page (page_data.h) and the CSVs of machines and of changes (csv_files.h), when
// there are those, and puts them in place together.
class ReportWriter {
public:
    ReportWriter(BufferedFile page, std::optional<BufferedFile> csv,
                 std::optional<BufferedFile> changes_csv, std::int64_t stale_days,
                 ReportMoment moment);

    // Writes what the fleet shows into the files; an interruption as finish says.
    std::expected<void, ReportError> write(const Fleet& fleet);

    // Puts the files in place, all or none: every one is written out and on disk before the
    // first rename, and an interruption before it installs none. The CSVs are renamed first,
    // since a page in place with a CSV missing would look complete; a rename that fails after
    // others says which files were installed. An interruption is an error of kind interrupted
    // with no detail, for the run to word.
    std::expected<void, ReportError> finish();

private:
    ReportError write_failure(const BufferedFile& file, const Failure& failure) const;

    BufferedFile page_;
    std::optional<BufferedFile> csv_;
    std::optional<BufferedFile> changes_csv_;
    std::int64_t stale_days_;
    ReportMoment moment_;
};

} // namespace inventario
