#include "report/report_writer.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/whole_number.h"
#include "inventory/capacity.h"
#include "report/change_columns.h"
#include "report/csv.h"
#include "report/data_contract.h"
#include "report/fleet_rules.h"
#include "report/interruption.h"
#include "report/packed_column.h"
#include "report/report_page.h"
#include "report/script_data.h"

namespace inventario {

// The byte-order mark that makes Excel read UTF-8.
constexpr std::string_view k_byte_order_mark = "\xEF\xBB\xBF";

namespace {

// A page's buffer is written out once it holds this much.
constexpr std::size_t k_flush_size = 256 * 1024;

// The failure of a write that an interruption stopped.
Failure interrupted_failure()
{
    return Failure{FailureKind::invalid_data, 0, "interrupted"};
}

// Byte counts above 2^53 would lose digits as JavaScript numbers.
constexpr std::int64_t k_max_exact_in_script = std::int64_t{1} << 53;

constexpr std::int64_t k_gigabyte = std::int64_t{1} << 30;

std::size_t at(RunText text)
{
    return static_cast<std::size_t>(text);
}

// The byte count of a capacity figure, or null for text that is not one.
void append_bytes(std::string& out, std::string_view text)
{
    const std::optional<std::int64_t> bytes = capacity_bytes(text);
    if (bytes && *bytes <= k_max_exact_in_script && *bytes >= -k_max_exact_in_script) {
        out += std::to_string(*bytes);
    } else {
        out += "null";
    }
}

// A capacity figure in whole GB, rounded half up; nothing for text that is not a figure.
void append_gigabytes(std::string& out, std::string_view text)
{
    const std::optional<std::int64_t> bytes = capacity_bytes(text);
    if (!bytes) {
        return;
    }
    const std::int64_t half = k_gigabyte / 2;
    out +=
        std::to_string(*bytes >= 0 ? *bytes / k_gigabyte + (*bytes % k_gigabyte >= half)
                                   : -(-(*bytes / k_gigabyte) + (-(*bytes % k_gigabyte) >= half)));
}

// TIMESTAMPDIFF(DAY, last, now): whole days, towards zero.
std::int64_t days_between(DateKey last, DateKey now)
{
    return (seconds_of(now) - seconds_of(last)) / 86400;
}

// "name":[a,b,...] of one column of a table; each cell from the call.
template <typename Cell>
std::expected<void, Failure> append_column(BufferedFile& file, std::string_view name,
                                           std::size_t rows, Cell cell)
{
    std::string& out = file.buffer();
    out += '"';
    out += name;
    out += "\":[";
    for (std::size_t i = 0; i < rows; ++i) {
        if (i > 0) {
            out += ',';
        }
        cell(out, i);
        if (out.size() >= k_flush_size) {
            if (auto flushed = file.flush_if_full(); !flushed) {
                return flushed;
            }
        }
    }
    out += ']';
    return {};
}

void append_number(std::string& out, std::int64_t number)
{
    out += std::to_string(number);
}

// The heading line of a CSV, CR LF included, from the columns that have a CSV heading.
template <typename Columns> std::string csv_heading(const Columns& columns)
{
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

// A capacity field's text as its byte count in the data, null for the other fields.
void append_change_bytes(std::string& out, const Fleet& fleet, const Change& change,
                         std::uint32_t text)
{
    if (k_change_fields[change.field].list) {
        append_bytes(out, fleet.texts.text(text));
    } else {
        out += "null";
    }
}

// One cell of the changes in the page's data.
void append_change_data(std::string& out, const Fleet& fleet, const Change& change,
                        ChangeValue value)
{
    switch (value) {
    case ChangeValue::machine:
        out += std::to_string(change.machine);
        break;
    case ChangeValue::field:
        append_script_data_string(out, k_change_fields[change.field].column);
        break;
    case ChangeValue::kind:
        append_script_data_string(out, change_kind_key(change.kind));
        break;
    case ChangeValue::before:
        out += std::to_string(change.before);
        break;
    case ChangeValue::after:
        out += std::to_string(change.after);
        break;
    case ChangeValue::before_bytes:
        append_change_bytes(out, fleet, change, change.before);
        break;
    case ChangeValue::after_bytes:
        append_change_bytes(out, fleet, change, change.after);
        break;
    case ChangeValue::before_list:
        out += std::to_string(change.before_list);
        break;
    case ChangeValue::after_list:
        out += std::to_string(change.after_list);
        break;
    case ChangeValue::before_run:
        out += std::to_string(page_date(change.before_run));
        break;
    case ChangeValue::after_run:
        out += std::to_string(page_date(change.after_run));
        break;
    case ChangeValue::still_holds:
        out += fleet.still_holds(change) ? '1' : '0';
        break;
    }
}

// One numeric cell of the changes in the page's data (every kind but keys and byte counts).
std::int64_t change_number(const Fleet& fleet, const Change& change, ChangeValue value)
{
    switch (value) {
    case ChangeValue::machine:
        return change.machine;
    case ChangeValue::before:
        return change.before;
    case ChangeValue::after:
        return change.after;
    case ChangeValue::before_list:
        return change.before_list;
    case ChangeValue::after_list:
        return change.after_list;
    case ChangeValue::before_run:
        return page_date(change.before_run);
    case ChangeValue::after_run:
        return page_date(change.after_run);
    case ChangeValue::still_holds:
        return fleet.still_holds(change) ? 1 : 0;
    case ChangeValue::field: // written as values
    case ChangeValue::kind:
    case ChangeValue::before_bytes:
    case ChangeValue::after_bytes:
        break;
    }
    return 0;
}

// One cell of the CSV of changes; nothing for the columns the CSV does not have.
void append_change_csv(std::string& out, const Fleet& fleet, const Change& change,
                       ChangeValue value)
{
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
    case ChangeValue::before_bytes:
    case ChangeValue::after_bytes:
    case ChangeValue::before_list:
    case ChangeValue::after_list:
        break;
    }
}

// One cell of the uses in the page's data.
std::int64_t use_number(const Use& use, UseValue value)
{
    switch (value) {
    case UseValue::machine:
        return use.machine;
    case UseValue::windows_user:
        return use.windows_user;
    case UseValue::person:
        return use.person;
    case UseValue::first_run:
        return page_date(use.first_run);
    case UseValue::last_run:
        return page_date(use.last_run);
    case UseValue::runs:
        return use.runs;
    }
    return 0;
}

// One figure of the summary; a date is null when there is no run at all.
void append_summary_figure(std::string& out, const Fleet& fleet, SummaryValue value)
{
    const auto optional_date = [&out](const std::optional<DateKey>& date) {
        out += date ? std::to_string(page_date(*date)) : std::string{"null"};
    };
    switch (value) {
    case SummaryValue::machines:
        out += std::to_string(fleet.machines.size());
        break;
    case SummaryValue::estimated:
        out += std::to_string(fleet.machines.size() - fleet.renames.size());
        break;
    case SummaryValue::runs:
        out += std::to_string(fleet.runs);
        break;
    case SummaryValue::people:
        out += std::to_string(fleet.people);
        break;
    case SummaryValue::first_run:
        optional_date(fleet.first_run);
        break;
    case SummaryValue::last_run:
        optional_date(fleet.last_run);
        break;
    }
}

// Writes one table of the data, "name":{"column":[...],...}, a column at a time; the first
// failure to write is kept and ends the rest.
class TableWriter {
public:
    TableWriter(BufferedFile& file, std::string_view name, std::size_t rows)
        : file_{file}, rows_{rows}
    {
        std::string& out = file_.buffer();
        out += ",\"";
        out += name;
        out += "\":{";
    }

    template <typename Cell> void column(std::string_view key, Cell cell)
    {
        if (!result_) {
            return;
        }
        if (!first_) {
            file_.buffer() += ',';
        }
        first_ = false;
        result_ = append_column(file_, key, rows_, cell);
    }

    // A column of whole numbers, packed (packed_column.h).
    template <typename Number> void numbers(std::string_view key, Number number)
    {
        if (!start(key)) {
            return;
        }
        std::string& out = file_.buffer();
        out += '"';
        PackedColumn packed{out};
        for (std::size_t i = 0; i < rows_; ++i) {
            packed.add(number(i));
            if (out.size() >= k_flush_size) {
                if (result_ = file_.flush_if_full(); !result_) {
                    return;
                }
            }
        }
        out += '"';
    }

    // A column of few distinct values (byte counts, keys) as {"valores":[each value once],
    // "indices":"packed index of each row's value"}; each cell appends its JSON value.
    template <typename Cell> void values(std::string_view key, Cell cell)
    {
        if (!start(key)) {
            return;
        }
        std::unordered_map<std::string, std::int64_t> index;
        std::string distinct;
        std::string indices;
        PackedColumn packed{indices};
        std::string value;
        for (std::size_t i = 0; i < rows_; ++i) {
            value.clear();
            cell(value, i);
            const auto [at, added] =
                index.try_emplace(value, static_cast<std::int64_t>(index.size()));
            if (added) {
                distinct += index.size() == 1 ? "" : ",";
                distinct += value;
            }
            packed.add(at->second);
        }
        std::string& out = file_.buffer();
        out += "{\"valores\":[";
        out += distinct;
        out += "],\"indices\":\"";
        out += indices;
        out += "\"}";
        result_ = file_.flush_if_full();
    }

    std::expected<void, Failure> end()
    {
        file_.buffer() += '}';
        return result_;
    }

private:
    // Starts the column "key": unless an earlier write failed.
    bool start(std::string_view key)
    {
        if (!result_) {
            return false;
        }
        std::string& out = file_.buffer();
        if (!first_) {
            out += ',';
        }
        first_ = false;
        out += '"';
        out += key;
        out += "\":";
        return true;
    }

    BufferedFile& file_;
    std::size_t rows_;
    bool first_ = true;
    std::expected<void, Failure> result_;
};

// The failure of one file, named.
ReportError file_failure(const BufferedFile& file, const Failure& failure)
{
    const std::u8string path = file.destination().u8string();
    std::string detail{path.begin(), path.end()};
    detail += ": ";
    detail += describe(failure);
    return ReportError{ReportErrorKind::writing, std::move(detail)};
}

} // namespace

std::expected<void, Failure> BufferedFile::flush_if_full()
{
    if (buffer_.size() < k_flush_size) {
        return {};
    }
    if (interruption()) {
        return std::unexpected(interrupted_failure());
    }
    auto written = file_.write(buffer_);
    buffer_.clear();
    return written;
}

std::expected<void, Failure> BufferedFile::prepare()
{
    if (interruption()) {
        return std::unexpected(interrupted_failure());
    }
    if (auto written = file_.write(buffer_); !written) {
        return written;
    }
    buffer_.clear();
    return file_.prepare();
}

ReportWriter::ReportWriter(BufferedFile page, std::optional<BufferedFile> csv,
                           std::optional<BufferedFile> changes_csv, std::int64_t stale_days,
                           ReportMoment moment)
    : page_{std::move(page)}, csv_{std::move(csv)}, changes_csv_{std::move(changes_csv)},
      stale_days_{stale_days}, moment_{std::move(moment)}
{
}

ReportError ReportWriter::write_failure(const BufferedFile& file, const Failure& failure) const
{
    // A write stopped by an interruption, or failed after one: the interruption is the news.
    if (interruption()) {
        return ReportError{ReportErrorKind::interrupted, {}};
    }
    return file_failure(file, failure);
}

std::expected<void, ReportError> ReportWriter::write(const Fleet& fleet)
{
    if (auto written = write_data(fleet); !written) {
        return std::unexpected(write_failure(page_, written.error()));
    }
    if (csv_) {
        if (auto written = write_machines_csv(fleet); !written) {
            return std::unexpected(write_failure(*csv_, written.error()));
        }
    }
    if (changes_csv_) {
        if (auto written = write_changes_csv(fleet); !written) {
            return std::unexpected(write_failure(*changes_csv_, written.error()));
        }
    }
    return {};
}

std::expected<void, Failure> ReportWriter::write_data(const Fleet& fleet)
{
    BufferedFile& file = page_;
    std::string& out = file.buffer();
    out += report_page::k_before_data;
    out += "{\"version\":3,\"generado\":";
    append_script_data_string(out, moment_.generated);
    out += ",\"ahora\":";
    append_number(out, seconds_of(moment_.now));
    out += ",\"diasSinReportar\":";
    append_number(out, stale_days_);
    out += ",\"contrato\":";
    append_data_contract(out);
    out += ',';
    if (auto written = append_column(file, "textos", fleet.texts.size(),
                                     [&fleet](std::string& o, std::size_t i) {
                                         append_script_data_string(
                                             o, fleet.texts.text(static_cast<std::uint32_t>(i)));
                                     });
        !written) {
        return written;
    }

    const std::vector<Machine>& machines = fleet.machines;
    TableWriter machine_table{file, k_machines_table, machines.size()};
    for (std::size_t t = 0; t < k_run_texts; ++t) {
        const RunTextColumn& text = k_run_text_columns[t];
        machine_table.numbers(text.key, [&machines, t](std::size_t i) {
            return static_cast<std::int64_t>(machines[i].latest[t]);
        });
        if (!text.bytes_key.empty()) {
            machine_table.values(text.bytes_key,
                                 [&machines, &fleet, t](std::string& o, std::size_t i) {
                                     append_bytes(o, fleet.texts.text(machines[i].latest[t]));
                                 });
        }
    }
    machine_table.numbers(k_brand_key, [&machines](std::size_t i) {
        return static_cast<std::int64_t>(machines[i].brand);
    });
    machine_table.numbers(k_first_run_key,
                          [&machines](std::size_t i) { return page_date(machines[i].first_run); });
    machine_table.numbers(k_last_run_key,
                          [&machines](std::size_t i) { return page_date(machines[i].last_run); });
    machine_table.numbers(k_runs_key, [&machines](std::size_t i) {
        return static_cast<std::int64_t>(machines[i].runs);
    });
    if (auto written = machine_table.end(); !written) {
        return written;
    }

    const std::vector<Use>& uses = fleet.uses;
    TableWriter use_table{file, k_uses_table, uses.size()};
    for (const UseColumn& use_column : k_use_columns) {
        use_table.numbers(use_column.key, [&uses, value = use_column.value](std::size_t i) {
            return use_number(uses[i], value);
        });
    }
    if (auto written = use_table.end(); !written) {
        return written;
    }

    TableWriter change_table{file, k_changes_table, fleet.changes.size()};
    for (const ChangeColumn& change_column : k_change_columns) {
        const DataKind kind = change_data_kind(change_column.value);
        if (kind == DataKind::key || kind == DataKind::bytes) {
            change_table.values(change_column.key, [&fleet, value = change_column.value](
                                                       std::string& o, std::size_t i) {
                append_change_data(o, fleet, fleet.changes[i], value);
            });
        } else {
            change_table.numbers(change_column.key,
                                 [&fleet, value = change_column.value](std::size_t i) {
                                     return change_number(fleet, fleet.changes[i], value);
                                 });
        }
    }
    if (auto written = change_table.end(); !written) {
        return written;
    }

    const auto& weeks = fleet.weeks;
    TableWriter week_table{file, k_weeks_table, weeks.size()};
    week_table.numbers(k_week_columns[0].key, [&weeks](std::size_t i) { return weeks[i].first; });
    week_table.numbers(k_week_columns[1].key, [&weeks](std::size_t i) { return weeks[i].second; });
    if (auto written = week_table.end(); !written) {
        return written;
    }

    const auto& renames = fleet.renames;
    TableWriter rename_table{file, k_renames_table, renames.size()};
    rename_table.numbers(k_rename_columns[0].key, [&renames](std::size_t i) {
        return static_cast<std::int64_t>(renames[i].old_machine);
    });
    rename_table.numbers(k_rename_columns[1].key, [&renames](std::size_t i) {
        return static_cast<std::int64_t>(renames[i].new_machine);
    });
    rename_table.numbers(k_rename_columns[2].key,
                         [&renames](std::size_t i) { return renames[i].gap_days; });
    if (auto written = rename_table.end(); !written) {
        return written;
    }

    const auto& duplicates = fleet.duplicates;
    TableWriter duplicate_table{file, k_duplicates_table, duplicates.size()};
    duplicate_table.numbers(k_duplicate_columns[0].key, [&duplicates](std::size_t i) {
        return static_cast<std::int64_t>(duplicates[i].a);
    });
    duplicate_table.numbers(k_duplicate_columns[1].key, [&duplicates](std::size_t i) {
        return static_cast<std::int64_t>(duplicates[i].b);
    });
    if (auto written = duplicate_table.end(); !written) {
        return written;
    }

    std::string& tail = file.buffer();
    tail += ",\"resumen\":{";
    for (const SummaryFigure& figure : k_summary_figures) {
        tail += &figure == k_summary_figures.data() ? "\"" : ",\"";
        tail += figure.key;
        tail += "\":";
        append_summary_figure(tail, fleet, figure.value);
    }
    tail += "}}";
    tail += report_page::k_after_data;
    return file.flush_if_full();
}

std::expected<void, Failure> ReportWriter::write_machines_csv(const Fleet& fleet)
{
    BufferedFile& file = *csv_;
    file.buffer() += csv_heading(k_machine_columns);
    for (const std::uint32_t index : fleet.machines_by_name()) {
        const Machine& machine = fleet.machines[index];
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
                line += std::to_string(days_between(machine.last_run, moment_.now));
                break;
            }
        }
        line += "\r\n";
        if (auto flushed = file.flush_if_full(); !flushed) {
            return flushed;
        }
    }
    return {};
}

std::expected<void, Failure> ReportWriter::write_changes_csv(const Fleet& fleet)
{
    BufferedFile& file = *changes_csv_;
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

std::expected<void, ReportError> ReportWriter::finish()
{
    std::vector<BufferedFile*> files;
    for (std::optional<BufferedFile>* csv : {&csv_, &changes_csv_}) {
        if (*csv) {
            files.push_back(&**csv);
        }
    }
    files.push_back(&page_);
    for (BufferedFile* file : files) {
        if (auto prepared = file->prepare(); !prepared) {
            return std::unexpected(write_failure(*file, prepared.error()));
        }
    }
    // The last look: past it the renames, each one system call, go to their end.
    if (interruption()) {
        return std::unexpected(ReportError{ReportErrorKind::interrupted, {}});
    }
    std::vector<ReplacementFile*> replacements;
    for (BufferedFile* file : files) {
        replacements.push_back(&file->replacement());
    }
    const auto installed = install_together(replacements);
    if (!installed) {
        const std::size_t failed = installed.error().failed;
        ReportError error = file_failure(*files[failed], installed.error().failure);
        if (failed > 0) {
            error.detail +=
                failed == 1 ? "; ya se instaló el nuevo " : "; ya se instalaron los nuevos ";
        }
        for (std::size_t i = 0; i < failed; ++i) {
            const std::u8string path = files[i]->destination().u8string();
            error.detail += i == 0 ? "" : ", ";
            error.detail.append(path.begin(), path.end());
        }
        return std::unexpected(std::move(error));
    }
    return {};
}

} // namespace inventario
