#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "report/fleet_pass.h"
#include "report/replacement_file.h"

namespace inventario {

// A replacement file written through a buffer, so that rows cost no system call each. Each
// write of the buffer first looks for an interruption (Ctrl+C and the rest, the time limit), and
// fails without writing once there is one.
class BufferedFile {
public:
    explicit BufferedFile(ReplacementFile file) : file_{std::move(file)} {}

    // The buffer to append to; call flush_if_full after appending.
    std::string& buffer() { return buffer_; }
    std::expected<void, Failure> flush_if_full();
    // Writes what is left and prepares the file for its rename (ReplacementFile::prepare).
    std::expected<void, Failure> prepare();

    ReplacementFile& replacement() { return file_; }
    const std::filesystem::path& destination() const { return file_.destination(); }

private:
    ReplacementFile file_;
    std::string buffer_;
};

// The moment of the report: the server's NOW() in the snapshot.
struct ReportMoment {
    std::string generated; // as the server writes it
    DateKey now = 0;
};

// Writes the page (its text before the data, the data as one JSON object of columns with every
// text once in a dictionary, the text after it) and the CSVs of machines and of changes, when
// there are those. Each stored value is written as script data by append_script_data_string and
// as a CSV field by append_csv_field.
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
    std::expected<void, Failure> write_data(const Fleet& fleet);
    std::expected<void, Failure> write_machines_csv(const Fleet& fleet);
    std::expected<void, Failure> write_changes_csv(const Fleet& fleet);
    ReportError write_failure(const BufferedFile& file, const Failure& failure) const;

    BufferedFile page_;
    std::optional<BufferedFile> csv_;
    std::optional<BufferedFile> changes_csv_;
    std::int64_t stale_days_;
    ReportMoment moment_;
};

} // namespace inventario
