/*
 * Tests the command line handling without starting a process. parse_command_line maps CLASS get
 * PROPERTY to a Fact and its printed heading. run_provider turns every other command line into a
 * single error line, with no output and the usage exit status.
 */
#include "wmic_provider/provider.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace wmic_provider {
namespace {

TEST(ParseCommandLine, TheEightQueriesInAnyCase)
{
    struct Case {
        std::vector<std::string_view> arguments;
        Fact fact;
        std::string_view heading;
    };
    // All three words are matched in any case, and the heading keeps its own spelling whatever the
    // caller typed: CPU Get NAME still prints Name.
    const std::vector<Case> cases{
        {{"computersystem", "get", "model"}, Fact::computer_model, "Model"},
        {{"computersystem", "get", "name"}, Fact::computer_name, "Name"},
        {{"computersystem", "get", "manufacturer"}, Fact::computer_manufacturer, "Manufacturer"},
        {{"computersystem", "get", "systemtype"}, Fact::computer_system_type, "SystemType"},
        {{"computersystem", "get", "username"}, Fact::computer_user_name, "UserName"},
        {{"cpu", "get", "name"}, Fact::processor_name, "Name"},
        {{"diskdrive", "get", "size"}, Fact::disk_size, "Size"},
        {{"memorychip", "get", "capacity"}, Fact::memory_capacity, "Capacity"},
        {{"ComputerSystem", "GET", "UserName"}, Fact::computer_user_name, "UserName"},
        {{"CPU", "Get", "NAME"}, Fact::processor_name, "Name"},
        {{"MemoryChip", "gEt", "CAPACITY"}, Fact::memory_capacity, "Capacity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string{c.arguments[0]} + " " + std::string{c.arguments[2]});
        const auto query = parse_command_line(c.arguments);
        ASSERT_TRUE(query.has_value()) << query.error();
        EXPECT_EQ(query->fact, c.fact);
        EXPECT_EQ(query->heading, c.heading);
    }
}

TEST(RunProvider, OtherCommandLinesAreOneLineErrors)
{
    struct Case {
        std::vector<std::string_view> arguments;
        std::string message;
    };
    // Anything but exactly three words with get in the middle is a usage error, even a trailing
    // switch. A command of the right shape then fails on the class, and a known class fails on the
    // property. Names match whole, so cpux is not cpu, and name,model is taken as one property.
    const std::vector<Case> cases{
        {{}, "wmic: usage: wmic CLASS get PROPERTY\n"},
        {{"cpu"}, "wmic: usage: wmic CLASS get PROPERTY\n"},
        {{"cpu", "name"}, "wmic: usage: wmic CLASS get PROPERTY\n"},
        {{"cpu", "list", "name"}, "wmic: usage: wmic CLASS get PROPERTY\n"},
        {{"cpu", "get", "name", "/format:list"}, "wmic: usage: wmic CLASS get PROPERTY\n"},
        {{"bios", "get", "name"}, "wmic: unknown class: bios\n"},
        {{"", "get", "name"}, "wmic: unknown class: \n"},
        {{"cpu", "get", "model"}, "wmic: unknown property of cpu: model\n"},
        {{"diskdrive", "get", "capacity"}, "wmic: unknown property of diskdrive: capacity\n"},
        {{"computersystem", "get", "name,model"},
         "wmic: unknown property of computersystem: name,model\n"},
        {{"cpux", "get", "name"}, "wmic: unknown class: cpux\n"},
    };
    for (const Case& c : cases) {
        // Brackets make empty arguments visible in the trace.
        std::string shown;
        for (const auto argument : c.arguments) {
            shown.append("[").append(argument).append("]");
        }
        SCOPED_TRACE(shown);
        // The default FactSources is passed, and the expected output is the command line error
        // alone.
        const ProviderOutput output = run_provider(c.arguments, FactSources{});
        EXPECT_EQ(output.standard_output, "");
        EXPECT_EQ(output.standard_error, c.message);
        EXPECT_EQ(output.exit_status, k_exit_usage);
    }
}

} // namespace
} // namespace wmic_provider
