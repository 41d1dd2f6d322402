/*
 * Builds the report page: write_page writes the head (page text, moment, contract, text
 * dictionary), then the machine, use, change and rules tables, then the tail, in that fixed order.
 * Every step appends to the BufferedFile's one buffer, so the JSON object opened in write_head is
 * only closed by write_tail. TableWriter writes each table a column at a time in one of three
 * forms: a plain array, a packed string of differences, or a list of distinct values with packed
 * indexes. Machine, use and change cells hold indexes into the "textos" dictionary, so each stored
 * text is written once. Each step stops at its first write failure and returns it.
 */
#include "report/page_data.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "inventory/capacity.h"
#include "report/change_columns.h"
#include "report/data_contract.h"
#include "report/packed_column.h"
#include "report/report_page.h"
#include "report/script_data.h"

namespace inventario {

namespace {

// Byte counts above 2^53 would lose digits as JavaScript numbers.
constexpr std::int64_t k_max_exact_in_script = std::int64_t{1} << 53;

// The byte count of a capacity figure, or null for text that is not one.
void append_bytes(std::string& out, std::string_view text)
{
    // capacity_bytes gives no value for text that is not a capacity figure, and a count beyond
    // plus or minus 2^53 fails the range check; either way the cell is null. For example, 2^53 + 1
    // bytes is written as null, not rounded.
    const std::optional<std::int64_t> bytes = capacity_bytes(text);
    if (bytes && *bytes <= k_max_exact_in_script && *bytes >= -k_max_exact_in_script) {
        out += std::to_string(*bytes);
    } else {
        out += "null";
    }
}

// "name":[a,b,...] of one column of a table; each cell from the call.
template <typename Cell>
std::expected<void, Failure> append_column(BufferedFile& file, std::string_view name,
                                           std::size_t rows, Cell cell)
{
    // The name is written unescaped, so it must need no JSON escaping. The size check runs after
    // every cell; if a write fails, the column is left without its closing bracket and the failure
    // is returned.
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

// A capacity field's text as its byte count in the data, null for the other fields.
void append_change_bytes(std::string& out, const Fleet& fleet, const Change& change,
                         std::uint32_t text)
{
    // The field's list flag in k_change_fields decides whether a byte count is looked up. Every
    // other field writes null, so a change still has exactly one cell in the column.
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
    // write_changes uses this for the columns whose change_data_kind is key or bytes, fed to
    // TableWriter::values. Each case appends one JSON value: field and kind as script-data
    // strings, the rest as numbers.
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
        // still_holds is written as 1 or 0, never as a JSON boolean.
        out += fleet.still_holds(change) ? '1' : '0';
        break;
    }
}

// One numeric cell of the changes in the page's data (every kind but keys and byte counts).
std::int64_t change_number(const Fleet& fleet, const Change& change, ChangeValue value)
{
    // Gives the same figures as append_change_data, as integers for PackedColumn. Dates pass
    // through page_date.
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
    // These kinds return 0 here; write_changes writes the key and bytes columns through values and
    // append_change_data instead.
    case ChangeValue::field: // written as values
    case ChangeValue::kind:
    case ChangeValue::before_bytes:
    case ChangeValue::after_bytes:
        break;
    }
    return 0;
}

// One cell of the uses in the page's data.
std::int64_t use_number(const Use& use, UseValue value)
{
    // Each UseValue maps to one field of the use. The two dates are converted by page_date, like
    // the machine dates.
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
    case UseValue::who:
        return use.who;
    }
    return 0;
}

// One figure of the summary; a date is null when there is no run at all.
void append_summary_figure(std::string& out, const Fleet& fleet, SummaryValue value)
{
    // A missing date becomes null rather than 0, so the page can tell "no run" from a real date.
    const auto optional_date = [&out](const std::optional<DateKey>& date) {
        out += date ? std::to_string(page_date(*date)) : std::string{"null"};
    };
    switch (value) {
    case SummaryValue::machines:
        out += std::to_string(fleet.machines.size());
        break;
    case SummaryValue::estimated:
        // Machines minus probable renames: for example, 120 machines with 5 renames gives 115.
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
    // The opening comma assumes something was written before every table; write_head always ends
    // with the "textos" column.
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
        // After a failure, every later column is skipped; end still closes the brace and reports
        // that first failure.
        if (!result_) {
            return;
        }
        if (!first_) {
            file_.buffer() += ',';
        }
        first_ = false;
        // The Cell form writes each cell's own JSON text, with no packing.
        result_ = append_column(file_, key, rows_, cell);
    }

    // A column of whole numbers, packed (packed_column.h).
    template <typename Number> void numbers(std::string_view key, Number number)
    {
        // Example: values 100, 103, 103 give differences 100, 3, 0, folded to 200, 6, 0. 200
        // becomes 'o' (digit 32 + 8) then 'G' (6), so the string is "oGGA".
        if (!start(key)) {
            return;
        }
        std::string& out = file_.buffer();
        out += '"';
        PackedColumn packed{out};
        for (std::size_t i = 0; i < rows_; ++i) {
            packed.add(number(i));
            // As in append_column, the size is checked after each row, and a failed flush ends the
            // column midway.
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
        // Example: cells 1024, null, 1024 give "valores":[1024,null] and indexes 0, 1, 0, whose
        // differences 0, 1, -1 fold to 0, 2, 1, that is "ACB".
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
                // The size is 1 only right after the first insert, so only the first value goes
                // without a comma.
                distinct += index.size() == 1 ? "" : ",";
                distinct += value;
            }
            packed.add(at->second);
        }
        // The whole column is built in local strings and appended at once, so the buffer is only
        // checked for a flush after the column, not during it.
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
        // The closing brace is written even after a failure.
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

// The page up to the data's tables: its text before the data, the moment, the contract and
// the dictionary of texts.
std::expected<void, Failure> write_head(BufferedFile& file, const Fleet& fleet,
                                        const ReportMoment& moment, std::int64_t stale_days)
{
    // The data object is left open after "textos", without a trailing comma; each table and the
    // tail bring their own leading comma.
    std::string& out = file.buffer();
    out += report_page::k_before_data;
    out += "{\"version\":3,\"generado\":";
    append_script_data_string(out, moment.generated);
    out += ",\"ahora\":";
    append_number(out, seconds_of(moment.now));
    out += ",\"diasSinReportar\":";
    append_number(out, stale_days);
    out += ",\"contrato\":";
    append_data_contract(out);
    out += ',';
    // Every stored text goes into this dictionary by its index, and the table columns refer to it
    // by that number.
    return append_column(
        file, "textos", fleet.texts.size(), [&fleet](std::string& o, std::size_t i) {
            append_script_data_string(o, fleet.texts.text(static_cast<std::uint32_t>(i)));
        });
}

// One column per run text (with the byte counts of capacities) and the run figures.
std::expected<void, Failure> write_machines(BufferedFile& file, const Fleet& fleet)
{
    const std::vector<Machine>& machines = fleet.machines;
    // t follows RunText's order, which k_run_text_columns shares, so latest[t] is the text that
    // the column names.
    TableWriter machine_table{file, k_machines_table, machines.size()};
    for (std::size_t t = 0; t < k_run_texts; ++t) {
        const RunTextColumn& text = k_run_text_columns[t];
        // Text indexes are packed as numbers; nearby indexes give small differences.
        machine_table.numbers(text.key, [&machines, t](std::size_t i) {
            return static_cast<std::int64_t>(machines[i].latest[t]);
        });
        // Capacities also get their byte counts, as distinct values, because packing reads exactly
        // only up to 2^53 and byte counts can exceed it.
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
    return machine_table.end();
}

// Who used each machine under which login.
std::expected<void, Failure> write_uses(BufferedFile& file, const Fleet& fleet)
{
    const std::vector<Use>& uses = fleet.uses;
    // One packed column per entry of k_use_columns, each cell taken through use_number.
    TableWriter use_table{file, k_uses_table, uses.size()};
    for (const UseColumn& use_column : k_use_columns) {
        use_table.numbers(use_column.key, [&uses, value = use_column.value](std::size_t i) {
            return use_number(uses[i], value);
        });
    }
    return use_table.end();
}

// The changes; keys and byte counts as few distinct values, the rest packed.
std::expected<void, Failure> write_changes(BufferedFile& file, const Fleet& fleet)
{
    // Each of k_change_columns picks its form by change_data_kind: key and bytes as distinct
    // values, every other kind packed.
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
    return change_table.end();
}

// The runs a week, the probable renames and the possible duplicates.
std::expected<void, Failure> write_rules_tables(BufferedFile& file, const Fleet& fleet)
{
    const auto& weeks = fleet.weeks;
    TableWriter week_table{file, k_weeks_table, weeks.size()};
    // Weeks have two columns, taken from the pair's first and second members.
    week_table.numbers(k_week_columns[0].key, [&weeks](std::size_t i) { return weeks[i].first; });
    week_table.numbers(k_week_columns[1].key, [&weeks](std::size_t i) { return weeks[i].second; });
    // The first table that fails ends the function, so the next tables are not started.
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
    rename_table.numbers(k_rename_columns[3].key, [&renames](std::size_t i) {
        // The rename kind is written as a flag: 1 for other_user, 0 for any other kind.
        return renames[i].kind == RenameKind::other_user ? 1 : 0;
    });
    if (auto written = rename_table.end(); !written) {
        return written;
    }

    // One row per member of a group.
    std::vector<std::pair<std::int64_t, std::int64_t>> members;
    for (std::size_t g = 0; g < fleet.duplicates.size(); ++g) {
        for (const std::size_t machine : fleet.duplicates[g].machines) {
            members.emplace_back(static_cast<std::int64_t>(g), static_cast<std::int64_t>(machine));
        }
    }
    TableWriter duplicate_table{file, k_duplicates_table, members.size()};
    duplicate_table.numbers(k_duplicate_columns[0].key,
                            [&members](std::size_t i) { return members[i].first; });
    duplicate_table.numbers(k_duplicate_columns[1].key,
                            [&members](std::size_t i) { return members[i].second; });
    return duplicate_table.end();
}

// The summary's figures, the end of the data and the page's text after it.
std::expected<void, Failure> write_tail(BufferedFile& file, const Fleet& fleet)
{
    std::string& tail = file.buffer();
    tail += ",\"resumen\":{";
    for (const SummaryFigure& figure : k_summary_figures) {
        // The first figure is recognized by its address, so only it goes without a comma.
        tail += &figure == k_summary_figures.data() ? "\"" : ",\"";
        tail += figure.key;
        tail += "\":";
        append_summary_figure(tail, fleet, figure.value);
    }
    // The first brace closes "resumen" and the second closes the data object opened in write_head.
    tail += "}}";
    tail += report_page::k_after_data;
    return file.flush_if_full();
}

} // namespace

std::expected<void, Failure> write_page(BufferedFile& page, const Fleet& fleet,
                                        const ReportMoment& moment, std::int64_t stale_days)
{
    if (auto written = write_head(page, fleet, moment, stale_days); !written) {
        return written;
    }
    // The tables follow in this fixed order after the head, and the first failure stops the page
    // there without writing the tail.
    for (const auto write : {write_machines, write_uses, write_changes, write_rules_tables}) {
        if (auto written = write(page, fleet); !written) {
            return written;
        }
    }
    return write_tail(page, fleet);
}

} // namespace inventario
