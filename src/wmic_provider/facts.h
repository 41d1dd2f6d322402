#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace wmic_provider {

// One property of one WMI class, as the provider answers it.
enum class Fact {
    computer_model,
    computer_name,
    computer_manufacturer,
    computer_system_type,
    computer_user_name,
    processor_name,
    disk_size,
    memory_capacity,
};

// One of the queries the provider answers: the class alias and property of its command line, the
// heading of its output, where WMI keeps it, and on Linux the file below /sys/class/dmi/id that
// holds it (empty where read_facts puts it together from other sources).
struct FactQuery {
    Fact fact;
    std::string_view class_alias;
    std::string_view property;
    std::string_view heading;
    const wchar_t* wmi_class;
    const wchar_t* wmi_property;
    std::string_view linux_dmi_file;
};

// Every query, in the order of Fact.
inline constexpr std::array<FactQuery, 8> k_fact_queries{{
    {Fact::computer_model, "computersystem", "model", "Model", L"Win32_ComputerSystem", L"Model",
     "product_name"},
    {Fact::computer_name, "computersystem", "name", "Name", L"Win32_ComputerSystem", L"Name", ""},
    {Fact::computer_manufacturer, "computersystem", "manufacturer", "Manufacturer",
     L"Win32_ComputerSystem", L"Manufacturer", "sys_vendor"},
    {Fact::computer_system_type, "computersystem", "systemtype", "SystemType",
     L"Win32_ComputerSystem", L"SystemType", ""},
    {Fact::computer_user_name, "computersystem", "username", "UserName", L"Win32_ComputerSystem",
     L"UserName", ""},
    {Fact::processor_name, "cpu", "name", "Name", L"Win32_Processor", L"Name", ""},
    {Fact::disk_size, "diskdrive", "size", "Size", L"Win32_DiskDrive", L"Size", ""},
    {Fact::memory_capacity, "memorychip", "capacity", "Capacity", L"Win32_PhysicalMemory",
     L"Capacity", ""},
}};

static_assert(
    [] {
        for (std::size_t i = 0; i < k_fact_queries.size(); ++i) {
            if (static_cast<std::size_t>(k_fact_queries[i].fact) != i) {
                return false;
            }
        }
        return true;
    }(),
    "k_fact_queries lists the facts in the order of Fact");

// The table's row of a fact.
constexpr const FactQuery& fact_query(Fact fact)
{
    return k_fact_queries[static_cast<std::size_t>(fact)];
}

inline constexpr std::chrono::milliseconds k_default_time_limit{20'000};

// Where the facts come from besides the operating system's own interfaces.
struct FactSources {
    // Prefixed to every file path read on Linux, so tests can point at a fixture tree; when set,
    // host name, machine and effective user come from files below it too. Empty: the live system.
    std::string root;
    // The user who ran the provider through sudo (SUDO_USER); empty when not set.
    std::string sudo_user;
    // How long WMI may take to connect and answer one query on Windows: a hung WMI service must
    // not hang the run that waits for us.
    std::chrono::milliseconds time_limit{k_default_time_limit};
};

// One query's answer: a value per instance in output order, and a note for standard error when
// the instances could not be known but the query still answers (with no values).
struct Facts {
    std::vector<std::string> values;
    std::string notice;
};

// Why a query has no answer.
enum class FactsFailure {
    unreadable,
    // The time limit passed before the instances were all known.
    timed_out,
};

// A failure and its one-line text.
struct FactsError {
    FactsFailure failure;
    std::string message;
};

// The fact of every instance of its class, as text the way wmic shows it; an error when the facts
// cannot be read or do not come within the time limit.
std::expected<Facts, FactsError> read_facts(Fact fact, const FactSources& sources);

} // namespace wmic_provider
