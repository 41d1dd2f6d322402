#pragma once

#include <expected>
#include <string>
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

// Where the facts come from besides the operating system's own interfaces.
struct FactSources {
    // Prefixed to every file path read on Linux, so tests can point at a fixture tree; when set,
    // host name, machine and effective user come from files below it too. Empty: the live system.
    std::string root;
    // The user who ran the provider through sudo (SUDO_USER); empty when not set.
    std::string sudo_user;
};

// One query's answer: a value per instance in output order, and a note for standard error when
// the instances could not be known but the query still answers (with no values).
struct Facts {
    std::vector<std::string> values;
    std::string notice;
};

// The fact of every instance of its class, as text the way wmic shows it; an error text when the
// facts cannot be read.
std::expected<Facts, std::string> read_facts(Fact fact, const FactSources& sources);

} // namespace wmic_provider
