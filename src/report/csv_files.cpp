/*
 * Writes the two CSV files, one of machines and one of changes, into a BufferedFile. Each file
 * starts with a heading line that begins with a UTF-8 byte-order mark, followed by one CR LF line
 * per row with cells separated by k_csv_separator. Each column table decides both the heading and
 * the cells, and every column with an empty csv_heading is skipped in both places, so headings and
 * cells stay aligned. flush_if_full is called after each row, and its failure is returned at once,
 * leaving the remaining rows unwritten.
 */
#include "report/csv_files.h"

#include <string>
#include <string_view>

#include "inventory/capacity.h"
#include "report/calendar.h"
#include "report/change_columns.h"
#include "report/csv.h"
#include "report/machine_columns.h"

namespace inventario {

namespace {

// The byte-order mark that makes Excel read UTF-8.
constexpr std::string_view k_byte_order_mark = "\xEF\xBB\xBF";

// One GB here is 2^30 = 1073741824 bytes.
constexpr std::int64_t k_gigabyte = std::int64_t{1} << 30;
// Turns a RunText into its index in a machine's latest texts.
std::size_t at(RunText text)
{
    return static_cast<std::size_t>(text);
}

// A capacity figure in whole GB, rounded half up; nothing for text that is not a figure.
void append_gigabytes(std::string& out, std::string_view text)
{
    const std::optional<std::int64_t> bytes = capacity_bytes(text);
    // A text that capacity_bytes does not read as a figure leaves the cell empty; the separators
    // around it are still written.
    if (!bytes) {
        return;
    }
    const std::int64_t half = k_gigabyte / 2;
    // Division in C++ truncates towards zero, so negative counts are rounded by magnitude:
    // 1610612736 bytes (1.5 GB) gives 2, -1610612736 gives -2, and 1073741823 gives 1.
    out +=
        std::to_string(*bytes >= 0 ? *bytes / k_gigabyte + (*bytes % k_gigabyte >= half)
                                   : -(-(*bytes / k_gigabyte) + (-(*bytes % k_gigabyte) >= half)));
}

// TIMESTAMPDIFF(DAY, last, now): whole days, towards zero.
std::int64_t days_between(DateKey last, DateKey now)
{
    // whole_days_between truncates, so a last run 36 hours before now counts as 1 day.
    return whole_days_between(seconds_of(last), seconds_of(now));
}

// The heading line of a CSV, CR LF included, from the columns that have a CSV heading.
template <typename Columns> std::string csv_heading(const Columns& columns)
{
    // The mark goes only into the heading, which is the first thing written to each file.
    std::string heading{k_byte_order_mark};
    bool first = true;
    for (const auto& column : columns) {
        if (column.csv_heading.empty()) {
            continue;
        }
        if (!first) {
            heading += k_csv_separator;
        }
        first = false;
        heading += column.csv_heading;
    }
    heading += "\r\n";
    return heading;
}

// One cell of the CSV of changes; nothing for the columns the CSV does not have.
void append_change_csv(std::string& out, const Fleet& fleet, const Change& change,
                       ChangeValue value)
{
    // Only the stored texts go through append_csv_field; field labels, kind keys, dates and
    // "sí"/"no" are appended as they are.
    switch (value) {
    case ChangeValue::machine:
        append_csv_field(
            out, fleet.texts.text(fleet.machines[change.machine].latest[at(RunText::name)]));
        break;
    case ChangeValue::field:
        out += k_change_fields[change.field].label;
        break;
    case ChangeValue::kind:
        out += change_kind_key(change.kind);
        break;
    case ChangeValue::before:
        append_csv_field(out, fleet.texts.text(change.before));
        break;
    case ChangeValue::after:
        append_csv_field(out, fleet.texts.text(change.after));
        break;
    case ChangeValue::before_run:
        out += date_text(change.before_run);
        break;
    case ChangeValue::after_run:
        out += date_text(change.after_run);
        break;
    case ChangeValue::still_holds:
        out += fleet.still_holds(change) ? "sí" : "no";
        break;
    // These four values have no CSV heading, so neither writer asks for them; they are listed so
    // that the switch covers every value.
    case ChangeValue::before_bytes:
    case ChangeValue::after_bytes:
    case ChangeValue::before_list:
    case ChangeValue::after_list:
        break;
    }
}

} // namespace

std::expected<void, Failure> write_machines_csv(BufferedFile& file, const Fleet& fleet, DateKey now)
{
    file.buffer() += csv_heading(k_machine_columns);
    for (const std::uint32_t index : fleet.machines_by_name()) {
        const Machine& machine = fleet.machines[index];
        // The buffer reference is taken again for each row instead of being held across
        // flush_if_full.
        std::string& line = file.buffer();
        bool first = true;
        for (const MachineColumn& column : k_machine_columns) {
            if (column.csv_heading.empty()) {
                continue;
            }
            if (!first) {
                line += k_csv_separator;
            }
            first = false;
            switch (column.value) {
            case MachineValue::text:
                append_csv_field(line, fleet.texts.text(machine.latest[at(column.text)]));
                break;
            case MachineValue::gigabytes:
                append_gigabytes(line, fleet.texts.text(machine.latest[at(column.text)]));
                break;
            case MachineValue::last_run:
                line += date_text(machine.last_run);
                break;
            case MachineValue::runs:
                line += std::to_string(machine.runs);
                break;
            case MachineValue::first_run:
                line += date_text(machine.first_run);
                break;
            case MachineValue::days_since_last_run:
                line += std::to_string(days_between(machine.last_run, now));
                break;
            }
        }
        line += "\r\n";
        // A failed flush is returned as it is, and the rows after it are not written.
        if (auto flushed = file.flush_if_full(); !flushed) {
            return flushed;
        }
    }
    return {};
}

std::expected<void, Failure> write_changes_csv(BufferedFile& file, const Fleet& fleet)
{
    file.buffer() += csv_heading(k_change_columns);
    for (const Change& change : fleet.changes) {
        std::string& line = file.buffer();
        bool first = true;
        for (const ChangeColumn& column : k_change_columns) {
            if (column.csv_heading.empty()) {
                continue;
            }
            if (!first) {
                line += k_csv_separator;
            }
            first = false;
            append_change_csv(line, fleet, change, column.value);
        }
        line += "\r\n";
        if (auto flushed = file.flush_if_full(); !flushed) {
            return flushed;
        }
    }
    return {};
}

} // namespace inventario
