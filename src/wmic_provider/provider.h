#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "wmic_provider/facts.h"

namespace wmic_provider {

// The query that "CLASS get PROPERTY" names, class, "get" and property in any letter case; a
// one-line message for any other command line.
std::expected<FactQuery, std::string>
parse_command_line(std::span<const std::string_view> arguments);

// Everything one run of the provider writes, and its exit status.
struct ProviderOutput {
    std::string standard_output;
    std::string standard_error;
    int exit_status = 0;
};

// Exit statuses other than 0.
inline constexpr int k_exit_usage = 1;
inline constexpr int k_exit_facts_unreadable = 2;
inline constexpr int k_exit_write_failed = 3;
inline constexpr int k_exit_timed_out = 4;

// Answers one command line: the heading and one line per value, each ended by a line feed; or a
// message line on standard error and a non-zero status, after the heading alone when the facts
// did not come within the time limit.
ProviderOutput run_provider(std::span<const std::string_view> arguments,
                            const FactSources& sources);

} // namespace wmic_provider
