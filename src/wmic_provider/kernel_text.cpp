/*
 * Text helpers that work only on the strings given. processor_names walks /proc/cpuinfo line by
 * line and groups "processor" blocks by physical id. kernel_name_less orders device names by
 * alternating digit and non-digit runs. windows_system_type maps a kernel machine name to Windows'
 * wording through a fixed table.
 */
#include "wmic_provider/kernel_text.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/text.h"

namespace wmic_provider {

using inventario::trim_ascii_white_space;

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The run of characters of the same kind (digit or not) at the start of the text.
std::string_view leading_run(std::string_view text)
{
    // The text must not be empty; kernel_name_less calls this only while both names have
    // characters left.
    const bool digit = is_digit(text.front());
    const auto end = std::ranges::find_if(text, [&](char c) { return is_digit(c) != digit; });
    // When every character is of the same kind, find_if returns the end and the whole text is the
    // run.
    return text.substr(0, static_cast<std::size_t>(end - text.begin()));
}

// Splits "key<tabs> : value" into its trimmed key and value; an empty key for other lines.
std::pair<std::string_view, std::string_view> cpuinfo_field(std::string_view line)
{
    // The first colon splits the line, so a value that contains colons stays whole.
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) {
        return {};
    }
    return {trim_ascii_white_space(line.substr(0, colon)),
            trim_ascii_white_space(line.substr(colon + 1))};
}

} // namespace

std::vector<std::string> processor_names(std::string_view cpuinfo)
{
    struct Package {
        std::string_view id;
        std::string_view model;
    };
    std::vector<Package> packages;
    std::string_view first_model;
    std::string_view processor_line;
    std::string_view hardware_line;
    // Fields of the processor block being read; a block starts at its "processor" line.
    std::string_view block_model;
    std::string_view block_package;
    // Stays false until the first "processor" line, so fields read before it never form a package.
    bool in_block = false;
    // The block just read becomes a package only if it had a physical id not yet seen, so each
    // package takes its model from its first block; the block fields are cleared either way.
    auto close_block = [&] {
        if (in_block && !block_package.empty() &&
            std::ranges::none_of(packages,
                                 [&](const Package& p) { return p.id == block_package; })) {
            packages.push_back({block_package, block_model});
        }
        block_model = {};
        block_package = {};
    };
    while (!cpuinfo.empty()) {
        const auto end = cpuinfo.find('\n');
        const std::string_view line = cpuinfo.substr(0, end);
        cpuinfo.remove_prefix(end == std::string_view::npos ? cpuinfo.size() : end + 1);
        const auto [key, value] = cpuinfo_field(line);
        // Keys match case-sensitively, which is what separates the lowercase per-CPU "processor"
        // key from the "Processor" line.
        if (key == "processor") {
            close_block();
            in_block = true;
        } else if (key == "model name") {
            block_model = value;
            // first_model comes from the first "model name" anywhere, even in a block without a
            // physical id.
            if (first_model.empty()) {
                first_model = value;
            }
        } else if (key == "physical id") {
            block_package = value;
        } else if (key == "Processor") {
            processor_line = value;
        } else if (key == "Hardware") {
            hardware_line = value;
        }
    }
    // The last block has no following "processor" line to close it.
    close_block();

    const std::string_view fallback = !first_model.empty()      ? first_model
                                      : !processor_line.empty() ? processor_line
                                                                : hardware_line;
    // Example: four blocks with physical ids 0, 0, 1, 1 give two names. Blocks without ids give
    // one name, the fallback, which is an empty string when none of the three lines was found.
    if (packages.empty()) {
        return {std::string{fallback}};
    }
    std::vector<std::string> names;
    for (const Package& package : packages) {
        names.emplace_back(package.model.empty() ? fallback : package.model);
    }
    return names;
}

bool kernel_name_less(std::string_view a, std::string_view b)
{
    // Example: nvme2n1 against nvme10n1 splits into nvme and 2 against nvme and 10. The letter
    // runs are equal and 2 is the shorter digit run, so the first name sorts first.
    while (!a.empty() && !b.empty()) {
        std::string_view run_a = leading_run(a);
        std::string_view run_b = leading_run(b);
        a.remove_prefix(run_a.size());
        b.remove_prefix(run_b.size());
        const bool digits_a = is_digit(run_a.front());
        if (digits_a != is_digit(run_b.front())) {
            // A digit run sorts before a non-digit run at the same position.
            return digits_a;
        }
        if (digits_a) {
            // Leading zeros are dropped but one digit always stays, so 007 compares as 7 and 000
            // as 0; runs that differ only in zero padding then compare equal, and the loop goes
            // on.
            run_a.remove_prefix(std::min(run_a.find_first_not_of('0'), run_a.size() - 1));
            run_b.remove_prefix(std::min(run_b.find_first_not_of('0'), run_b.size() - 1));
        }
        // Without leading zeros a longer digit run is a larger number; for letter runs the same
        // test gives the shorter-first rule.
        if (run_a.size() != run_b.size()) {
            return run_a.size() < run_b.size();
        }
        if (run_a != run_b) {
            return run_a < run_b;
        }
    }
    // When one name is a prefix of the other, the shorter sorts first: sda before sda1.
    return a.size() < b.size();
}

std::string_view windows_system_type(std::string_view machine)
{
    constexpr std::array<std::pair<std::string_view, std::string_view>, 7> k_types{{
        {"x86_64", "x64-based PC"},
        {"aarch64", "ARM64-based PC"},
        {"arm64", "ARM64-based PC"},
        {"i386", "X86-based PC"},
        {"i486", "X86-based PC"},
        {"i586", "X86-based PC"},
        {"i686", "X86-based PC"},
    }};
    // The machine name must match a table entry exactly, letter case included.
    const auto found =
        std::ranges::find(k_types, machine, &std::pair<std::string_view, std::string_view>::first);
    return found == k_types.end() ? std::string_view{} : found->second;
}

} // namespace wmic_provider
