/*
 * Turns a command line into wmic-style output held in memory. parse_command_line matches it
 * against the query table; run_provider reads the facts, lays out the heading, values and any
 * notice as lines, and picks the exit status. Nothing is written here.
 */
#include "wmic_provider/provider.h"

#include "base/text.h"

namespace wmic_provider {

namespace {

constexpr std::string_view k_usage = "usage: wmic CLASS get PROPERTY";

// The output is line-based, so a value must not break its line.
void append_line(std::string& out, std::string_view value)
{
    for (char c : value) {
        // Example: "a\r\nb" becomes "a  b", followed by a line feed.
        out += (c == '\n' || c == '\r') ? ' ' : c;
    }
    out += '\n';
}

} // namespace

std::expected<FactQuery, std::string>
parse_command_line(std::span<const std::string_view> arguments)
{
    using inventario::equals_ignoring_ascii_case;
    // The arguments exclude the program name, so the only accepted shape is class, get, property.
    if (arguments.size() != 3 || !equals_ignoring_ascii_case(arguments[1], "get")) {
        return std::unexpected{std::string{k_usage}};
    }
    bool class_known = false;
    // The class is checked against every entry, so an unknown property of a known class gets its
    // own message instead of the unknown-class one.
    for (const FactQuery& query : k_fact_queries) {
        if (equals_ignoring_ascii_case(arguments[0], query.class_alias)) {
            class_known = true;
            if (equals_ignoring_ascii_case(arguments[2], query.property)) {
                return query;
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
        // The parse message is already one line, so it is written as is.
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
        // Both kinds of failure end with the message on standard error.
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
