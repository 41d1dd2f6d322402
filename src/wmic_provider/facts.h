#pragma once

#include <chrono>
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
