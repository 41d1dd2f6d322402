#include "main/run.h"

#include <array>
#include <exception>
#include <utility>

#include "app/console.h"
#include "app/process_hardening.h"
#include "base/text.h"
#include "inventory/wmi_query.h"
#include "main/closing_screen.h"
#include "submission/submit.h"

namespace inventario {

namespace {

struct FirstLineQuery {
    std::string_view class_name;
    std::string_view property;
    std::vector<std::string> GatheredInventory::*lines;
};

// Queries 1 to 6, in the order in which they run.
constexpr std::array<FirstLineQuery, 6> k_first_line_queries{{
    {"computersystem", "model", &GatheredInventory::computersystem_model},
    {"computersystem", "name", &GatheredInventory::computersystem_name},
    {"computersystem", "manufacturer", &GatheredInventory::computersystem_manufacturer},
    {"computersystem", "systemtype", &GatheredInventory::computersystem_systemtype},
    {"computersystem", "username", &GatheredInventory::computersystem_username},
    {"cpu", "name", &GatheredInventory::cpu_name},
}};

// An empty list stores empty text: the tool answered but named nothing, and the row is more use
// with the other columns than no row at all. Empty text is a valid value of these columns.
std::string first_value_line(const std::vector<std::string>& lines)
{
    return lines.empty() ? std::string() : lines.front();
}

std::expected<CapacitySummary, Stop> summarize_query(const WmicProgram& wmic,
                                                     std::string_view class_name,
                                                     std::string_view property, LineWriter& out)
{
    auto lines = query_wmi_property(wmic, class_name, property, k_settings_variables);
    if (!lines) {
        return std::unexpected(std::move(lines.error()));
    }
    return summarize_capacities(*lines, out);
}

std::expected<GatheredInventory, Stop> gather_inventory(LineWriter& out)
{
    // One lookup for the eight queries; a failed one stops the first query, with its message.
    const WmicProgram wmic = find_wmic();
    GatheredInventory inventory;
    for (const FirstLineQuery& query : k_first_line_queries) {
        auto lines = query_wmi_property(wmic, query.class_name, query.property,
                                        k_settings_variables, KeptLines::first);
        if (!lines) {
            return std::unexpected(std::move(lines.error()));
        }
        inventory.*query.lines = std::vector<std::string>(lines->begin(), lines->end());
    }
    // The disk messages come out before the memory-chip query runs.
    auto disks = summarize_query(wmic, "diskdrive", "size", out);
    if (!disks) {
        return std::unexpected(std::move(disks.error()));
    }
    inventory.disks = std::move(*disks);
    auto memories = summarize_query(wmic, "memorychip", "capacity", out);
    if (!memories) {
        return std::unexpected(std::move(memories.error()));
    }
    inventory.memories = std::move(*memories);
    return inventory;
}

std::expected<void, DatabaseError> submit(const DeviceRecord& record, const Settings& settings)
{
    if (!settings.database_url) {
        return std::unexpected(DatabaseError{
            DatabaseErrorKind::url, missing_database_url_text(k_inventario_settings, settings)});
    }
    return submit_device_record(record, *settings.database_url);
}

std::expected<void, Stop> write_closing_screen(LineConsole& console,
                                               const std::expected<void, DatabaseError>& outcome,
                                               const Settings& settings)
{
    if (outcome) {
        return console.write_lines(k_success_screen);
    }
    std::string error_line{k_database_error_prefix};
    error_line += outcome.error().display_text();
    if (auto written = console.write_error_line(error_line); !written) {
        return written;
    }
    return console.write_line(report_request_line(settings.support_contact));
}

// No known path throws; should one (memory exhausted), the run still ends with a report and the
// status of a stop rather than an abort.
int report_unexpected(std::string_view what) noexcept
{
    try {
        Console console;
        (void)console.write_error_line(std::string("Error inesperado: ") + std::string(what));
    } catch (...) {
        // Out of memory even for the report: the exit status alone tells.
    }
    return k_stop_exit_status;
}

} // namespace

DeviceRecord assemble_device_record(const GatheredInventory& inventory, std::string_view user_name)
{
    return DeviceRecord{
        .cpu_name = first_value_line(inventory.cpu_name),
        .memories_sizes = inventory.memories.list_text,
        .total_memory = inventory.memories.total_text,
        .sizes_string = inventory.disks.list_text,
        .total_disk = inventory.disks.total_text,
        .computersystem_model = first_value_line(inventory.computersystem_model),
        .computersystem_name = first_value_line(inventory.computersystem_name),
        .computersystem_username = first_value_line(inventory.computersystem_username),
        .computersystem_manufacturer = first_value_line(inventory.computersystem_manufacturer),
        .computersystem_systemtype = first_value_line(inventory.computersystem_systemtype),
        .user_name = std::string(user_name),
    };
}

std::expected<void, Stop> run(LineConsole& console, const Settings& settings)
{
    auto inventory = gather_inventory(console);
    if (!inventory) {
        return std::unexpected(std::move(inventory.error()));
    }
    if (auto written = console.write_line(k_name_prompt); !written) {
        return written;
    }
    auto typed_line = console.read_line();
    if (!typed_line) {
        return std::unexpected(
            Stop{"Error al leer la entrada del usuario", std::move(typed_line.error())});
    }
    const DeviceRecord record = assemble_device_record(*inventory, trim_white_space(*typed_line));
    if (auto written = write_closing_screen(console, submit(record, settings), settings);
        !written) {
        return written;
    }
    if (auto written = console.write_line(k_final_prompt); !written) {
        return written;
    }
    // All work is done by now: a failing final read ends the run as its end of input would.
    (void)console.skip_line();
    return {};
}

int run_program()
{
    harden_process();
    try {
        Console console;
        const Settings settings = load_settings(k_inventario_settings);
        if (auto outcome = run(console, settings); !outcome) {
            // Nothing is left to report a failure of this last write to.
            (void)console.write_error_line(fatal_report(outcome.error()));
            return k_stop_exit_status;
        }
        return 0;
    } catch (const std::exception& exception) {
        return report_unexpected(exception.what());
    } catch (...) {
        return report_unexpected("unknown exception");
    }
}

} // namespace inventario
