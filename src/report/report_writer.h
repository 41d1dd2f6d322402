#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "report/replacement_file.h"
#include "report/snapshot.h"

namespace inventario {

// A replacement file written through a buffer, so that rows cost no system call each.
class BufferedFile {
public:
    explicit BufferedFile(ReplacementFile file) : file_{std::move(file)} {}

    // The buffer to append to; call flush_if_full after appending.
    std::string& buffer() { return buffer_; }
    std::expected<void, Failure> flush_if_full();
    // Writes what is left and puts the file in its destination's place.
    std::expected<void, Failure> commit();

    const std::filesystem::path& destination() const { return file_.destination(); }

private:
    ReplacementFile file_;
    std::string buffer_;
};

// What the first query of the snapshot gives: the moment of the report and the totals of runs.
struct InventoryTotals {
    std::string generated; // the server's NOW() in the snapshot
    std::optional<std::int64_t> runs;
    std::optional<std::int64_t> people;
    std::optional<std::string> first_run;
    std::optional<std::string> last_run;
};

// Writes the page (and the CSV of machines, when there is one) as the rows arrive: the page's
// text before the data, the data as one JSON object, the text after it. Each stored value is
// written as script data by append_script_data_string and as a CSV field by append_csv_field.
class ReportWriter {
public:
    ReportWriter(BufferedFile page, std::optional<BufferedFile> csv, std::int64_t stale_days,
                 InventoryTotals totals);

    // One row of the machines query (machine_columns fields), one of the changes query
    // (change_columns), one of the weeks query (week_columns), each kind after the one before.
    std::expected<void, ReportError> machine(ResultRow row);
    std::expected<void, ReportError> change(ResultRow row);
    std::expected<void, ReportError> week(ResultRow row);

    // Ends the data and the page and puts both files in place.
    std::expected<void, ReportError> finish();

    std::int64_t machines() const { return machines_; }

    static constexpr std::size_t machine_columns = 12;
    static constexpr std::size_t change_columns = 6;
    static constexpr std::size_t week_columns = 2;

private:
    enum class Section { machines, changes, weeks };
    void enter(Section section);
    std::expected<void, ReportError> flush();
    ReportError write_failure(const BufferedFile& file, const Failure& failure) const;

    BufferedFile page_;
    std::optional<BufferedFile> csv_;
    InventoryTotals totals_;
    Section section_ = Section::machines;
    std::int64_t machines_ = 0;
    bool first_in_section_ = true;
};

// The CSV's heading line, CR LF included.
extern const std::string_view k_csv_heading;

} // namespace inventario
