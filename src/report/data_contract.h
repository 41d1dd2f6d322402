#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "report/change_columns.h"
#include "report/fleet_rules.h"
#include "report/machine_columns.h"

// What the page's data holds and what its names mean, written once: the writer takes its keys
// from these tables and writes them into the data as its "contrato", and the page reads every
// table, column, change kind, summary figure and unit by the names found there.

namespace inventario {

// How the page reads a column: "texto" an index into the dictionary, "bytes" a byte count or
// null, "fecha" seconds of the server's clock, "cifra" a count, "equipo" a machine's index,
// "clave" a key of the contract (a field or a change kind), "sino" 1 or 0.
enum class DataKind : std::uint8_t { text, bytes, date, count, machine, key, flag };
std::string_view data_kind_name(DataKind kind);

struct DataColumn {
    std::string_view key;
    DataKind kind;
};

// The extra columns of the machines beside each run text (k_run_text_columns).
inline constexpr std::string_view k_brand_key = "marca";

// One Windows user and person on one machine; "quien" numbers the person so that the spellings
// of one person under one login (same_people) have one number.
enum class UseValue : std::uint8_t {
    machine,
    windows_user,
    person,
    first_run,
    last_run,
    runs,
    who
};
struct UseColumn {
    std::string_view key;
    UseValue value;
    DataKind kind;
};
inline constexpr std::array<UseColumn, 7> k_use_columns{{
    {"equipo", UseValue::machine, DataKind::machine},
    {"usuario", UseValue::windows_user, DataKind::text},
    {"persona", UseValue::person, DataKind::text},
    {"primera", UseValue::first_run, DataKind::date},
    {"ultima", UseValue::last_run, DataKind::date},
    {"ejecuciones", UseValue::runs, DataKind::count},
    {"quien", UseValue::who, DataKind::count},
}};

// The runs of each week with runs, by its Monday.
inline constexpr std::array<DataColumn, 2> k_week_columns{{
    {"lunes", DataKind::date},
    {"ejecuciones", DataKind::count},
}};

// Probable renames: the old name, the new one, the days between and whether the Windows user
// changed with the name (RenameKind::other_user).
inline constexpr std::array<DataColumn, 4> k_rename_columns{{
    {"anterior", DataKind::machine},
    {"nuevo", DataKind::machine},
    {"dias", DataKind::count},
    {"otroUsuario", DataKind::flag},
}};

// Possible duplicates and groups of identical PCs: one row per member, "grupo" the group's
// number (from 0, in the order of the groups' first machines), "equipo" the member.
inline constexpr std::array<DataColumn, 2> k_duplicate_columns{{
    {"grupo", DataKind::count},
    {"equipo", DataKind::machine},
}};

// The data's table names.
inline constexpr std::string_view k_machines_table = "equipos";
inline constexpr std::string_view k_uses_table = "usos";
inline constexpr std::string_view k_changes_table = "cambios";
inline constexpr std::string_view k_weeks_table = "semanas";
inline constexpr std::string_view k_renames_table = "renombres";
inline constexpr std::string_view k_duplicates_table = "duplicados";

// The figures of the summary.
enum class SummaryValue : std::uint8_t { machines, estimated, runs, people, first_run, last_run };
struct SummaryFigure {
    std::string_view key;
    SummaryValue value;
    DataKind kind; // a date may be null: no run at all
};
inline constexpr std::array<SummaryFigure, 6> k_summary_figures{{
    {"equipos", SummaryValue::machines, DataKind::count},
    {"estimados", SummaryValue::estimated, DataKind::count},
    {"ejecuciones", SummaryValue::runs, DataKind::count},
    {"personas", SummaryValue::people, DataKind::count},
    {"primera", SummaryValue::first_run, DataKind::date},
    {"ultima", SummaryValue::last_run, DataKind::date},
}};

// Each change kind with the page's label and whether it is a loss ("baja"): a loss is shown in
// red and is the changes' default view.
struct ChangeKindRow {
    ChangeKind kind;
    std::string_view label;
    bool loss;
};
inline constexpr std::array<ChangeKindRow, 8> k_change_kinds{{
    {ChangeKind::memory_down, "Memoria: baja", true},
    {ChangeKind::memory_up, "Memoria: aumento", false},
    {ChangeKind::disk_removed, "Disco quitado (los demás igual)", false},
    {ChangeKind::disk_added, "Disco añadido", false},
    {ChangeKind::disk_replaced, "Disco cambiado", true},
    {ChangeKind::cpu, "CPU", false},
    {ChangeKind::model, "Modelo", false},
    {ChangeKind::windows_user, "Usuario de Windows", false},
}};

// How the data holds a column of the changes.
DataKind change_data_kind(ChangeValue value);

// How the page's export writes a CSV cell from the data: "texto" a text index, "valor" the value
// as it is, "fecha" seconds as a date, "gb" a byte count in whole GB, "dias" the days from
// seconds to "ahora", "equipo" a machine's latest name, "campo" a field's label, "sino" 1 or 0 as
// "sí" or "no".
std::string_view csv_format(MachineValue value);
std::string_view csv_format(ChangeValue value);

// Appends the contract as one JSON object: the tables with their columns and kinds, the
// machine table's and the changes table's columns as the page shows them, the columns of each
// CSV for its export, the changed fields' labels, the change kinds, the summary's figures and the
// capacity units.
void append_data_contract(std::string& out);

} // namespace inventario
