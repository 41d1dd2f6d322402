/*
 * Builds one JSON object telling the page how its data is laid out. It gives each table's column
 * keys and their kinds, the columns and titles of the machine and change tables the page shows,
 * and the CSV columns the page can export, with their headings, keys and formats. It also carries
 * the labels of fields and change kinds, the summary figures' kinds and the capacity units.
 * Everything is written into a single string: each JsonList adds the commas of one object or
 * array, while the calling code writes its braces or brackets. Strings are written by
 * append_script_data_string. data_kind_name, change_data_kind and csv_format map the enums to the
 * words the page reads.
 */
#include "report/data_contract.h"

#include "inventory/capacity.h"
#include "report/fleet_pass.h"
#include "report/script_data.h"

namespace inventario {

namespace {

// Writes "key":value pairs and array items with their commas.
class JsonList {
public:
    // The list keeps a reference to the output string and does not own it, so the string has to
    // outlive the list.
    explicit JsonList(std::string& out) : out_{out} {}

    std::string& next()
    {
        // A comma goes before every item except the first. The caller then appends the item itself
        // to the returned string.
        if (!first_) {
            out_ += ',';
        }
        first_ = false;
        return out_;
    }
    // Writes the quoted name and a colon, so the caller's value follows at once: key("a") then
    // "1", and next key("b") then "2", gives "a":1,"b":2.
    std::string& key(std::string_view name)
    {
        next();
        append_script_data_string(out_, name);
        out_ += ':';
        return out_;
    }

private:
    // Nested lists write into the same string as their parent. A nested list therefore has to be
    // opened after the parent's key or next call, and closed before the parent's next one.
    std::string& out_;
    bool first_ = true;
};

void append_string(std::string& out, std::string_view text)
{
    append_script_data_string(out, text);
}

// "name":{"clave":"kind",...} of one table's columns, in the data's order.
template <typename Columns>
void append_table(JsonList& tables, std::string_view name, const Columns& columns)
{
    // The inner list's first entry follows the brace directly, because the list starts with first_
    // set.
    std::string& out = tables.key(name);
    out += '{';
    JsonList list{out};
    for (const auto& column : columns) {
        append_string(list.key(column.key), data_kind_name(column.kind));
    }
    out += '}';
}

void append_machine_table(JsonList& tables)
{
    std::string& out = tables.key(k_machines_table);
    out += '{';
    JsonList list{out};
    // Each run text column is followed by its byte-count companion when it has a bytes_key. The
    // brand and the run figures come after them, because they are not among the run text columns.
    for (const RunTextColumn& text : k_run_text_columns) {
        append_string(list.key(text.key), data_kind_name(DataKind::text));
        if (!text.bytes_key.empty()) {
            append_string(list.key(text.bytes_key), data_kind_name(DataKind::bytes));
        }
    }
    append_string(list.key(k_brand_key), data_kind_name(DataKind::text));
    append_string(list.key(k_first_run_key), data_kind_name(DataKind::date));
    append_string(list.key(k_last_run_key), data_kind_name(DataKind::date));
    append_string(list.key(k_runs_key), data_kind_name(DataKind::count));
    out += '}';
}

void append_change_table(JsonList& tables)
{
    std::string& out = tables.key(k_changes_table);
    out += '{';
    JsonList list{out};
    // Every change column, the page-only ones included, gets its kind from change_data_kind.
    for (const ChangeColumn& column : k_change_columns) {
        append_string(list.key(column.key), data_kind_name(change_data_kind(column.value)));
    }
    out += '}';
}

// [{"titulo":...,"clave":...,"formato":...},...] of the columns that have a CSV heading.
template <typename Columns, typename Key>
void append_csv_columns(std::string& out, const Columns& columns, Key key)
{
    out += '[';
    JsonList list{out};
    for (const auto& column : columns) {
        // The skip matches csv_heading in csv_files.cpp, so the page's export has the same
        // columns, in the same order, as the CSV files that are written.
        if (column.csv_heading.empty()) {
            continue;
        }
        std::string& item = list.next();
        item += '{';
        JsonList fields{item};
        append_string(fields.key("titulo"), column.csv_heading);
        append_string(fields.key("clave"), key(column));
        // The csv_format overload is chosen by the type of column.value, MachineValue or
        // ChangeValue.
        append_string(fields.key("formato"), csv_format(column.value));
        item += '}';
    }
    out += ']';
}

} // namespace

std::string_view data_kind_name(DataKind kind)
{
    switch (kind) {
    case DataKind::text:
        return "texto";
    case DataKind::bytes:
        return "bytes";
    case DataKind::date:
        return "fecha";
    case DataKind::count:
        return "cifra";
    case DataKind::machine:
        return "equipo";
    case DataKind::key:
        return "clave";
    case DataKind::flag:
        return "sino";
    }
    // Only a value outside the enum reaches this line, and it gets an empty name.
    return {};
}

DataKind change_data_kind(ChangeValue value)
{
    switch (value) {
    case ChangeValue::machine:
        return DataKind::machine;
    case ChangeValue::field:
    case ChangeValue::kind:
        return DataKind::key;
    case ChangeValue::before:
    case ChangeValue::after:
    case ChangeValue::before_list:
    case ChangeValue::after_list:
        return DataKind::text;
    case ChangeValue::before_bytes:
    case ChangeValue::after_bytes:
        return DataKind::bytes;
    case ChangeValue::before_run:
    case ChangeValue::after_run:
        return DataKind::date;
    case ChangeValue::still_holds:
        return DataKind::flag;
    }
    // A value outside the enum falls back to text.
    return DataKind::text;
}

std::string_view csv_format(MachineValue value)
{
    switch (value) {
    case MachineValue::text:
        return "texto";
    case MachineValue::gigabytes:
        return "gb";
    case MachineValue::last_run:
    case MachineValue::first_run:
        return "fecha";
    case MachineValue::runs:
        return "valor";
    case MachineValue::days_since_last_run:
        return "dias";
    }
    return {};
}

std::string_view csv_format(ChangeValue value)
{
    switch (value) {
    case ChangeValue::machine:
        return "equipo";
    case ChangeValue::field:
        return "campo";
    case ChangeValue::kind:
        return "valor";
    case ChangeValue::before:
    case ChangeValue::after:
        return "texto";
    case ChangeValue::before_run:
    case ChangeValue::after_run:
        return "fecha";
    case ChangeValue::still_holds:
        return "sino";
    // These values get an empty format; append_csv_columns never asks for them, because their CSV
    // heading is empty.
    case ChangeValue::before_bytes: // not in the CSV
    case ChangeValue::after_bytes:
    case ChangeValue::before_list:
    case ChangeValue::after_list:
        break;
    }
    return {};
}

namespace {

// The columns of the page's machine and change tables, each key with its title.
void append_views(JsonList& contract)
{
    std::string& machine_view = contract.key("vistaEquipos");
    machine_view += '[';
    JsonList machine_columns{machine_view};
    for (const MachineColumn& column : k_machine_columns) {
        // Only machine columns with a title are shown, each under the key given by data_key, the
        // same key the CSV export uses.
        if (column.title.empty()) {
            continue;
        }
        std::string& item = machine_columns.next();
        item += '{';
        JsonList fields{item};
        append_string(fields.key("clave"), data_key(column));
        append_string(fields.key("titulo"), column.title);
        item += '}';
    }
    machine_view += ']';

    std::string& change_view = contract.key("vistaCambios");
    change_view += '[';
    JsonList change_columns{change_view};
    // Every view column is listed, including "variacion", which has no data column; the page works
    // it out from the two byte counts.
    for (const ChangeViewColumn& column : k_change_view_columns) {
        std::string& item = change_columns.next();
        item += '{';
        JsonList fields{item};
        append_string(fields.key("clave"), column.key);
        append_string(fields.key("titulo"), column.title);
        item += '}';
    }
    change_view += ']';
}

// The texts the page shows for the data: the fields, the change kinds, the summary's figures and
// the capacity units.
void append_labels(JsonList& contract)
{
    std::string& fields_out = contract.key("campos");
    fields_out += '{';
    JsonList fields{fields_out};
    for (const ChangeField& field : k_change_fields) {
        append_string(fields.key(field.column), field.label);
    }
    fields_out += '}';

    std::string& kinds_out = contract.key("tipos");
    kinds_out += '[';
    JsonList kinds{kinds_out};
    for (const ChangeKindRow& row : k_change_kinds) {
        std::string& item = kinds.next();
        item += '{';
        JsonList entry{item};
        append_string(entry.key("clave"), change_kind_key(row.kind));
        append_string(entry.key("rotulo"), row.label);
        // "baja" is written as a JSON boolean, not as a quoted string.
        entry.key("baja") += row.loss ? "true" : "false";
        item += '}';
    }
    kinds_out += ']';

    std::string& summary_out = contract.key("resumen");
    summary_out += '{';
    JsonList summary{summary_out};
    for (const SummaryFigure& figure : k_summary_figures) {
        append_string(summary.key(figure.key), data_kind_name(figure.kind));
    }
    summary_out += '}';

    std::string& units_out = contract.key("unidades");
    units_out += '[';
    JsonList units{units_out};
    // Each capacity unit becomes one string in the array, in the order of capacity_units.
    for (const std::string_view unit : capacity_units) {
        append_string(units.next(), unit);
    }
    units_out += ']';
}

} // namespace

void append_data_contract(std::string& out)
{
    out += '{';
    JsonList contract{out};

    // The top-level keys come in this order: tablas, vistaEquipos, vistaCambios, csvEquipos,
    // csvCambios, campos, tipos, resumen, unidades.
    std::string& tables_out = contract.key("tablas");
    tables_out += '{';
    JsonList tables{tables_out};
    append_machine_table(tables);
    append_table(tables, k_uses_table, k_use_columns);
    append_change_table(tables);
    append_table(tables, k_weeks_table, k_week_columns);
    append_table(tables, k_renames_table, k_rename_columns);
    append_table(tables, k_duplicates_table, k_duplicate_columns);
    tables_out += '}';

    append_views(contract);

    append_csv_columns(contract.key("csvEquipos"), k_machine_columns,
                       [](const MachineColumn& column) { return data_key(column); });
    append_csv_columns(contract.key("csvCambios"), k_change_columns,
                       [](const ChangeColumn& column) { return column.key; });

    append_labels(contract);
    out += '}';
}

} // namespace inventario
