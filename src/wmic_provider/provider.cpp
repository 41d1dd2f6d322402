#include "wmic_provider/provider.h"

#include <algorithm>
#include <array>

namespace wmic_provider {

namespace {

struct QueryName {
    std::string_view class_alias;
    std::string_view property;
    Query query;
};

constexpr std::array k_queries{
    QueryName{"computersystem", "model", {Fact::computer_model, "Model"}},
    QueryName{"computersystem", "name", {Fact::computer_name, "Name"}},
    QueryName{"computersystem", "manufacturer", {Fact::computer_manufacturer, "Manufacturer"}},
    QueryName{"computersystem", "systemtype", {Fact::computer_system_type, "SystemType"}},
    QueryName{"computersystem", "username", {Fact::computer_user_name, "UserName"}},
    QueryName{"cpu", "name", {Fact::processor_name, "Name"}},
    QueryName{"diskdrive", "size", {Fact::disk_size, "Size"}},
    QueryName{"memorychip", "capacity", {Fact::memory_capacity, "Capacity"}},
};

constexpr std::string_view k_usage = "usage: wmic CLASS get PROPERTY";

bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

// The output is line-based, so a value must not break its line.
void append_line(std::string& out, std::string_view value)
{
    for (char c : value) {
        out += (c == '\n' || c == '\r') ? ' ' : c;
    }
    out += '\n';
}

} // namespace

std::expected<Query, std::string> parse_command_line(std::span<const std::string_view> arguments)
{
    if (arguments.size() != 3 || !equal_ignoring_case(arguments[1], "get")) {
        return std::unexpected{std::string{k_usage}};
    }
    bool class_known = false;
    for (const QueryName& name : k_queries) {
        if (equal_ignoring_case(arguments[0], name.class_alias)) {
            class_known = true;
            if (equal_ignoring_case(arguments[2], name.property)) {
                return name.query;
            }
        }
    }
    if (!class_known) {
        return std::unexpected{"unknown class: " + std::string{arguments[0]}};
    }
    return std::unexpected{"unknown property of " + std::string{arguments[0]} + ": " +
                           std::string{arguments[2]}};
}

ProviderOutput run_provider(std::span<const std::string_view> arguments, const FactSources& sources)
{
    ProviderOutput output;
    const auto query = parse_command_line(arguments);
    if (!query) {
        output.standard_error = "wmic: " + query.error() + "\n";
        output.exit_status = k_exit_usage;
        return output;
    }
    const auto facts = read_facts(query->fact, sources);
    if (!facts) {
        switch (facts.error().failure) {
        case FactsFailure::unreadable:
            output.exit_status = k_exit_facts_unreadable;
            break;
        case FactsFailure::timed_out:
            // As a wmic that found no instance would answer, so the caller sees no value.
            append_line(output.standard_output, query->heading);
            output.exit_status = k_exit_timed_out;
            break;
        }
        append_line(output.standard_error, "wmic: " + facts.error().message);
        return output;
    }
    append_line(output.standard_output, query->heading);
    for (const std::string& value : facts->values) {
        append_line(output.standard_output, value);
    }
    if (!facts->notice.empty()) {
        append_line(output.standard_error, "wmic: " + facts->notice);
    }
    return output;
}

} // namespace wmic_provider
