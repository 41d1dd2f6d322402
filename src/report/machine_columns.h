#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace inventario {

// The texts of a run that the report keeps, each a column of devices.
enum class RunText : std::uint8_t {
    name,
    manufacturer,
    model,
    cpu,
    memory,
    modules,
    disk,
    disks,
    windows_user,
    person,
};
inline constexpr std::size_t k_run_texts = 10;

// Each kept text's column of devices, its key in the page's data and, for a capacity, the key of
// its byte counts there; in RunText's order.
struct RunTextColumn {
    std::string_view sql;
    std::string_view key;
    std::string_view bytes_key = {};
};
inline constexpr std::array<RunTextColumn, k_run_texts> k_run_text_columns{{
    {"computersystem_name", "nombre"},
    {"computersystem_manufacturer", "fabricante"},
    {"computersystem_model", "modelo"},
    {"cpu_name", "cpu"},
    {"total_memory", "memoria", "memoriaBytes"},
    {"memories_sizes", "modulos"},
    {"total_disk", "disco", "discoBytes"},
    {"sizes_string", "discos"},
    {"computersystem_username", "usuario"},
    {"user_name", "persona"},
}};

// The keys in the page's data of what the runs of a machine add up to.
inline constexpr std::string_view k_first_run_key = "primera";
inline constexpr std::string_view k_last_run_key = "ultima";
inline constexpr std::string_view k_runs_key = "ejecuciones";

// What a cell of the machine table shows.
enum class MachineValue : std::uint8_t {
    text,      // a text of the latest run
    gigabytes, // that text's capacity in whole GB (CSV only)
    last_run,
    runs,
    first_run,
    days_since_last_run, // CSV only; the page counts them from "ahora"
};

// One column of the machine table, written once for the page's table, the CSV and the page's
// export of it: what it shows, of which text, the page's title and the CSV's heading (empty
// where the column is not in that place).
struct MachineColumn {
    MachineValue value;
    RunText text;
    std::string_view title;
    std::string_view csv_heading;
};

inline constexpr std::array<MachineColumn, 14> k_machine_columns{{
    {MachineValue::text, RunText::name, "Nombre", "Nombre"},
    {MachineValue::text, RunText::manufacturer, "Fabricante", "Fabricante"},
    {MachineValue::text, RunText::model, "Modelo", "Modelo"},
    {MachineValue::text, RunText::cpu, "CPU", "CPU"},
    {MachineValue::text, RunText::memory, "Memoria", "Memoria total"},
    {MachineValue::gigabytes, RunText::memory, "", "Memoria total (GB)"},
    {MachineValue::text, RunText::disk, "Disco", "Disco total"},
    {MachineValue::gigabytes, RunText::disk, "", "Disco total (GB)"},
    {MachineValue::text, RunText::windows_user, "Usuario de Windows", "Usuario de Windows"},
    {MachineValue::text, RunText::person, "Persona", "Nombre de la persona"},
    {MachineValue::last_run, RunText::name, "Última ejecución", "Última ejecución"},
    {MachineValue::runs, RunText::name, "Ejecuciones", "Ejecuciones"},
    {MachineValue::first_run, RunText::name, "Primera ejecución", "Primera ejecución"},
    {MachineValue::days_since_last_run, RunText::name, "", "Días desde la última ejecución"},
}};

// The key in the page's data of the column of machines that the cell is made from.
constexpr std::string_view data_key(const MachineColumn& column)
{
    switch (column.value) {
    case MachineValue::text:
        return k_run_text_columns[static_cast<std::size_t>(column.text)].key;
    case MachineValue::gigabytes:
        return k_run_text_columns[static_cast<std::size_t>(column.text)].bytes_key;
    case MachineValue::last_run:
    case MachineValue::days_since_last_run:
        return k_last_run_key;
    case MachineValue::runs:
        return k_runs_key;
    case MachineValue::first_run:
        return k_first_run_key;
    }
    return {};
}
static_assert(std::ranges::none_of(k_machine_columns,
                                   [](const MachineColumn& c) { return data_key(c).empty(); }),
              "a capacity in GB needs a text with byte counts");

} // namespace inventario
