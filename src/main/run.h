#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "inventory/capacity.h"
#include "main/inventario_settings.h"
#include "submission/device_record.h"

namespace inventario {

class LineConsole;

// What the eight wmic queries of a run gave: the value lines of the six whose first line is
// stored, and the two capacity summaries.
struct GatheredInventory {
    std::vector<std::string> computersystem_model;
    std::vector<std::string> computersystem_name;
    std::vector<std::string> computersystem_manufacturer;
    std::vector<std::string> computersystem_systemtype;
    std::vector<std::string> computersystem_username;
    std::vector<std::string> cpu_name;
    CapacitySummary disks;
    CapacitySummary memories;
};

// The record of one run: the first value line of each of the six queries (empty text when the
// tool wrote no line after its header), the capacity texts and the user name.
DeviceRecord assemble_device_record(const GatheredInventory& inventory, std::string_view user_name);

// One run from the first wmic query to the final wait; a stop comes back for the caller to report.
std::expected<void, Stop> run(LineConsole& console, const Settings& settings);

// The whole program: the settings, one run, the fatal report of a stop; the exit status.
int run_program();

} // namespace inventario
