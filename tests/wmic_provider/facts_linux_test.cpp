#include "wmic_provider/provider.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace wmic_provider {
namespace {

const std::string k_fixtures = WMIC_PROVIDER_FIXTURES;

// One question to the provider about a fixture tree, and what it must answer.
struct Case {
    std::string_view tree;
    std::string_view class_alias;
    std::string_view property;
    std::string standard_output;
    int exit_status = 0;
    // Standard error is one line that begins with error_start and holds every one of error_parts;
    // with neither given, it is empty.
    std::string error_start = {};
    std::vector<std::string> error_parts = {};
    std::string sudo_user = {};
};

void expect_answers(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string{c.tree} + ": " + std::string{c.class_alias} + " " +
                     std::string{c.property} + " sudo_user=" + c.sudo_user);
        const std::vector<std::string_view> arguments{c.class_alias, "get", c.property};
        const ProviderOutput output = run_provider(
            arguments, FactSources{k_fixtures + "/" + std::string{c.tree}, c.sudo_user});
        EXPECT_EQ(output.standard_output, c.standard_output);
        EXPECT_EQ(output.exit_status, c.exit_status);
        const std::string& error = output.standard_error;
        if (c.error_start.empty() && c.error_parts.empty()) {
            EXPECT_EQ(error, "");
            continue;
        }
        EXPECT_TRUE(error.starts_with(c.error_start)) << error;
        for (const std::string& part : c.error_parts) {
            EXPECT_NE(error.find(part), std::string::npos) << part << " in " << error;
        }
        EXPECT_EQ(error.find('\n'), error.size() - 1) << error;
    }
}

TEST(LinuxFacts, ComputerSystem)
{
    expect_answers({
        {"desktop", "computersystem", "model", "Model\nOptiPlex 7090\n"},
        {"desktop", "computersystem", "manufacturer", "Manufacturer\nDell Inc.\n"},
        {"desktop", "computersystem", "name", "Name\noficina-07\n"},
        {"desktop", "computersystem", "systemtype", "SystemType\nx64-based PC\n"},
        {"laptop", "computersystem", "model", "Model\n20XW0055SP\n"},
        {"laptop", "computersystem", "manufacturer", "Manufacturer\nLENOVO\n"},
        // Without DMI the one instance is still there, with empty values.
        {"vm", "computersystem", "model", "Model\n\n"},
        {"vm", "computersystem", "manufacturer", "Manufacturer\n\n"},
        {"vm", "computersystem", "name", "Name\nvm-prueba\n"},
        {"arm", "computersystem", "systemtype", "SystemType\nARM64-based PC\n"},
        {"arm", "computersystem", "model", "Model\n\n"},
    });
}

TEST(LinuxFacts, UserNameIsThePersonLoggedOn)
{
    expect_answers({
        // Run as root from maria's session: the login uid names her.
        {"desktop", "computersystem", "username", "UserName\noficina-07\\maria\n"},
        {.tree = "desktop",
         .class_alias = "computersystem",
         .property = "username",
         .standard_output = "UserName\noficina-07\\josé\n",
         .sudo_user = "josé"},
        // No login uid: the effective user.
        {"laptop", "computersystem", "username", "UserName\nportatil-3\\lucía\n"},
        {"vm", "computersystem", "username", "UserName\nvm-prueba\\pruebas\n"},
    });
}

TEST(LinuxFacts, Processor)
{
    expect_answers({
        {"desktop", "cpu", "name", "Name\n11th Gen Intel(R) Core(TM) i7-11700 @ 2.50GHz\n"},
        {"vm", "cpu", "name", "Name\nQEMU Virtual CPU version 2.5+\n"},
        {"arm", "cpu", "name", "Name\nBCM2835\n"},
    });
}

TEST(LinuxFacts, PhysicalDisksInBytes)
{
    expect_answers({
        // The DVD drive holds a disc but is no disk drive.
        {"desktop", "diskdrive", "size", "Size\n512110190592\n2000398934016\n"},
        // USB stick and NVMe; the empty card reader, loop0 and dm-0 are left out.
        {"laptop", "diskdrive", "size", "Size\n30943995904\n512110190592\n"},
        {"vm", "diskdrive", "size", "Size\n34359738368\n"},
        {"arm", "diskdrive", "size", "Size\n31914983424\n"},
    });
}

TEST(LinuxFacts, MemoryDevicesFromSmbios)
{
    expect_answers({
        {"desktop", "memorychip", "capacity",
         "Capacity\n8589934592\n8589934592\n17179869184\n17179869184\n"},
        // 32 GiB through the extended size, an empty slot, 8 MiB given in KiB.
        {"laptop", "memorychip", "capacity", "Capacity\n34359738368\n8388608\n"},
    });
}

TEST(LinuxFacts, WithoutMemoryDevicesTheMachinesMemoryIsOneValue)
{
    // Standard error says why the table gave nothing, and where the value came from instead.
    const std::string notice = "wmic: no memory devices listed: ";
    const std::string blocks = "/sys/devices/system/memory";
    expect_answers({
        // 16 of 17 blocks of 128 MiB online; the blocks win over MemTotal.
        {"vm",
         "memorychip",
         "capacity",
         "Capacity\n2147483648\n",
         0,
         notice,
         {"/sys/firmware/dmi/tables/DMI: No such file or directory", blocks}},
        {"cloud",
         "memorychip",
         "capacity",
         "Capacity\n1073741824\n",
         0,
         notice,
         {"no memory device in ", blocks}},
        // No memory blocks: MemTotal, in KiB.
        {"arm",
         "memorychip",
         "capacity",
         "Capacity\n3977293824\n",
         0,
         notice,
         {"SMBIOS structure strings not terminated at offset", "/proc/meminfo"}},
        // A table there but unreadable, as for anyone but root.
        {"unreadable-table",
         "memorychip",
         "capacity",
         "Capacity\n16710053888\n",
         0,
         notice,
         {"cannot read " + k_fixtures + "/unreadable-table/sys/firmware/dmi/tables/DMI: ",
          "/proc/meminfo"}},
        // Nothing to go on: the heading alone.
        {"no-such-tree",
         "memorychip",
         "capacity",
         "Capacity\n",
         0,
         notice,
         {"/sys/firmware/dmi/tables/DMI: No such file or directory",
          "nor the machine's memory: cannot read "}},
    });
}

TEST(LinuxFacts, MissingSourcesAreErrors)
{
    const std::string cannot_read = "wmic: cannot read ";
    const auto missing = [](std::string_view path) {
        return std::vector<std::string>{std::string{path} + ": No such file or directory\n"};
    };
    expect_answers({
        {"no-such-tree", "computersystem", "name", "", k_exit_facts_unreadable, cannot_read,
         missing("/proc/sys/kernel/hostname")},
        {"no-such-tree", "computersystem", "systemtype", "", k_exit_facts_unreadable, cannot_read,
         missing("/proc/sys/kernel/arch")},
        {"no-such-tree", "cpu", "name", "", k_exit_facts_unreadable, cannot_read,
         missing("/proc/cpuinfo")},
        {"no-such-tree", "diskdrive", "size", "", k_exit_facts_unreadable, cannot_read,
         missing("/sys/block")},
    });
}

} // namespace
} // namespace wmic_provider
