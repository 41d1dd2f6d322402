#pragma once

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

// What a cell of the machine table shows.
enum class MachineValue : std::uint8_t {
    text,      // a text of the latest run
    gigabytes, // that text's capacity in whole GB (CSV only)
    last_run,
    runs,
    first_run,
    days_since_last_run, // CSV only; the page counts them from "ahora"
};

// One column of the machine table, written once for the snapshot's select list, the page's data
// and the CSV: its key in the data, the column of devices it comes from, the page's title and
// the CSV's heading (empty where the column is not in that place).
struct MachineColumn {
    std::string_view key;
    MachineValue value;
    RunText text;
    std::string_view title;
    std::string_view csv_heading;
};

inline constexpr std::array<MachineColumn, 14> k_machine_columns{{
    {"nombre", MachineValue::text, RunText::name, "Nombre", "Nombre"},
    {"fabricante", MachineValue::text, RunText::manufacturer, "Fabricante", "Fabricante"},
    {"modelo", MachineValue::text, RunText::model, "Modelo", "Modelo"},
    {"cpu", MachineValue::text, RunText::cpu, "CPU", "CPU"},
    {"memoria", MachineValue::text, RunText::memory, "Memoria", "Memoria total"},
    {"memoriaGB", MachineValue::gigabytes, RunText::memory, "", "Memoria total (GB)"},
    {"disco", MachineValue::text, RunText::disk, "Disco", "Disco total"},
    {"discoGB", MachineValue::gigabytes, RunText::disk, "", "Disco total (GB)"},
    {"usuario", MachineValue::text, RunText::windows_user, "Usuario de Windows",
     "Usuario de Windows"},
    {"persona", MachineValue::text, RunText::person, "Persona", "Nombre de la persona"},
    {"ultima", MachineValue::last_run, RunText::name, "Última ejecución", "Última ejecución"},
    {"ejecuciones", MachineValue::runs, RunText::name, "Ejecuciones", "Ejecuciones"},
    {"primera", MachineValue::first_run, RunText::name, "Primera ejecución", "Primera ejecución"},
    {"dias", MachineValue::days_since_last_run, RunText::name, "",
     "Días desde la última ejecución"},
}};

// Each kept text's column of devices and its key in the page's data, in RunText's order.
struct RunTextColumn {
    std::string_view sql;
    std::string_view key;
};
inline constexpr std::array<RunTextColumn, k_run_texts> k_run_text_columns{{
    {"computersystem_name", "nombre"},
    {"computersystem_manufacturer", "fabricante"},
    {"computersystem_model", "modelo"},
    {"cpu_name", "cpu"},
    {"total_memory", "memoria"},
    {"memories_sizes", "modulos"},
    {"total_disk", "disco"},
    {"sizes_string", "discos"},
    {"computersystem_username", "usuario"},
    {"user_name", "persona"},
}};

} // namespace inventario
