#include "wmic_provider/provider.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace wmic_provider {
namespace {

const std::string k_fixtures = WMIC_PROVIDER_FIXTURES;

ProviderOutput ask(std::string_view tree, std::string_view class_alias, std::string_view property,
                   std::string sudo_user = {})
{
    const std::vector<std::string_view> arguments{class_alias, "get", property};
    return run_provider(arguments,
                        FactSources{k_fixtures + "/" + std::string{tree}, std::move(sudo_user)});
}

struct Case {
    std::string_view tree;
    std::string_view class_alias;
    std::string_view property;
    std::string standard_output;
};

void expect_answers(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string{c.tree} + ": " + std::string{c.class_alias} + " " +
                     std::string{c.property});
        const ProviderOutput output = ask(c.tree, c.class_alias, c.property);
        EXPECT_EQ(output.standard_output, c.standard_output);
        EXPECT_EQ(output.standard_error, "");
        EXPECT_EQ(output.exit_status, 0);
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
    struct UserCase {
        std::string_view tree;
        std::string sudo_user;
        std::string standard_output;
    };
    const std::vector<UserCase> cases{
        // Run as root from maria's session: the login uid names her.
        {"desktop", "", "UserName\noficina-07\\maria\n"},
        {"desktop", "josé", "UserName\noficina-07\\josé\n"},
        // No login uid: the effective user.
        {"laptop", "", "UserName\nportatil-3\\lucía\n"},
        {"vm", "", "UserName\nvm-prueba\\pruebas\n"},
    };
    for (const UserCase& c : cases) {
        SCOPED_TRACE(std::string{c.tree} + " sudo_user=" + c.sudo_user);
        const ProviderOutput output = ask(c.tree, "computersystem", "username", c.sudo_user);
        EXPECT_EQ(output.standard_output, c.standard_output);
        EXPECT_EQ(output.exit_status, 0);
    }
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
    struct MemoryCase {
        std::string_view tree;
        std::string standard_output;
        // Why the table gave nothing, and where the value came from instead.
        std::string reason;
        std::string_view source;
    };
    const std::vector<MemoryCase> cases{
        // 16 of 17 blocks of 128 MiB online; the blocks win over MemTotal.
        {"vm", "Capacity\n2147483648\n", "/sys/firmware/dmi/tables/DMI: No such file or directory",
         "/sys/devices/system/memory"},
        {"cloud", "Capacity\n1073741824\n", "no memory device in ", "/sys/devices/system/memory"},
        // No memory blocks: MemTotal, in KiB.
        {"arm", "Capacity\n3977293824\n", "SMBIOS structure strings not terminated at offset",
         "/proc/meminfo"},
        // A table there but unreadable, as for anyone but root.
        {"unreadable-table", "Capacity\n16710053888\n",
         "cannot read " + k_fixtures + "/unreadable-table/sys/firmware/dmi/tables/DMI: ",
         "/proc/meminfo"},
        // Nothing to go on: the heading alone.
        {"no-such-tree", "Capacity\n", "/sys/firmware/dmi/tables/DMI: No such file or directory",
         "nor the machine's memory: cannot read "},
    };
    for (const MemoryCase& c : cases) {
        SCOPED_TRACE(c.tree);
        const ProviderOutput output = ask(c.tree, "memorychip", "capacity");
        EXPECT_EQ(output.standard_output, c.standard_output);
        EXPECT_EQ(output.exit_status, 0);
        EXPECT_TRUE(output.standard_error.starts_with("wmic: no memory devices listed: "))
            << output.standard_error;
        EXPECT_NE(output.standard_error.find(c.reason), std::string::npos) << output.standard_error;
        EXPECT_NE(output.standard_error.find(c.source), std::string::npos) << output.standard_error;
        EXPECT_EQ(output.standard_error.find('\n'), output.standard_error.size() - 1);
    }
}

TEST(LinuxFacts, MissingSourcesAreErrors)
{
    struct ErrorCase {
        std::string_view class_alias;
        std::string_view property;
        std::string_view path;
    };
    const std::vector<ErrorCase> cases{
        {"computersystem", "name", "/proc/sys/kernel/hostname"},
        {"computersystem", "systemtype", "/proc/sys/kernel/arch"},
        {"cpu", "name", "/proc/cpuinfo"},
        {"diskdrive", "size", "/sys/block"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.path);
        const ProviderOutput output = ask("no-such-tree", c.class_alias, c.property);
        EXPECT_EQ(output.standard_output, "");
        EXPECT_EQ(output.exit_status, k_exit_facts_unreadable);
        EXPECT_TRUE(output.standard_error.starts_with("wmic: cannot read "))
            << output.standard_error;
        EXPECT_NE(output.standard_error.find(std::string{c.path} + ": No such file or directory\n"),
                  std::string::npos)
            << output.standard_error;
    }
}

} // namespace
} // namespace wmic_provider
