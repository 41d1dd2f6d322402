/*
 * Checks three pure functions over kernel text. The first picks processor names out of
 * /proc/cpuinfo text, the second orders block device names the way the kernel numbers them, and
 * the third turns a kernel machine name into a Windows system type string. Each test walks a table
 * of cases under a trace naming the row, so a failure points at its case.
 */
#include "wmic_provider/kernel_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace wmic_provider {
namespace {

TEST(ProcessorNames, OneNamePerPackage)
{
    struct Case {
        const char* name;
        std::string cpuinfo;
        std::vector<std::string> expected;
    };
    // Names come one per distinct physical id, in the order the ids first appear, so the four
    // interleaved blocks give two names. Without ids the first model name is used; on ARM a
    // Processor line is used, else the Hardware line. With none of these the result is a single
    // empty name rather than an empty list.
    const std::vector<Case> cases{
        {"two sockets, threads interleaved",
         "processor\t: 0\nmodel name\t: Xeon A\nphysical id\t: 0\n\n"
         "processor\t: 1\nmodel name\t: Xeon B\nphysical id\t: 1\n\n"
         "processor\t: 2\nmodel name\t: Xeon A\nphysical id\t: 0\n\n"
         "processor\t: 3\nmodel name\t: Xeon B\nphysical id\t: 1\n",
         {"Xeon A", "Xeon B"}},
        {"package id before the model name in its block",
         "processor : 0\nphysical id : 3\nmodel name : Late\n",
         {"Late"}},
        {"no package ids: first model name",
         "processor\t: 0\nmodel name\t: QEMU CPU\n\nprocessor\t: 1\nmodel name\t: QEMU CPU\n",
         {"QEMU CPU"}},
        {"32-bit ARM: Processor line",
         "Processor\t: ARMv7 Processor rev 4 (v7l)\nprocessor\t: 0\nBogoMIPS\t: 38.40\n\n"
         "Hardware\t: BCM2835\n",
         {"ARMv7 Processor rev 4 (v7l)"}},
        {"64-bit ARM: only Hardware",
         "processor\t: 0\nCPU part\t: 0xd08\n\nHardware\t: BCM2835\nModel\t: Raspberry Pi 4\n",
         {"BCM2835"}},
        {"nothing known", "processor\t: 0\nCPU part\t: 0xd08\n", {""}},
        {"empty text", "", {""}},
        {"value keeps inner colons and loses outer spaces",
         "processor\t: 0\nmodel name\t:   CPU @ 2:50  \r\nphysical id\t: 0",
         {"CPU @ 2:50"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(processor_names(c.cpuinfo), c.expected);
    }
}

TEST(KernelNameLess, SortsDisksAsTheKernelNumbersThem)
{
    // Each row is a full kernel order. A longer letter suffix sorts after every shorter one (sdz
    // before sdaa), digit runs compare as numbers (nvme2n1 before nvme10n1), and a bare prefix
    // comes first (vd before vda).
    const std::vector<std::vector<std::string>> orders{
        {"sda", "sdb", "sdz", "sdaa", "sdab", "sdba"},
        {"nvme0n1", "nvme1n1", "nvme2n1", "nvme10n1"},
        {"nvme0n1", "nvme0n2", "nvme0n10"},
        {"mmcblk0", "mmcblk1", "mmcblk10"},
        {"vd", "vda", "vdb"},
    };
    for (const auto& order : orders) {
        SCOPED_TRACE(order.front() + " ... " + order.back());
        for (std::size_t i = 0; i + 1 < order.size(); ++i) {
            EXPECT_TRUE(kernel_name_less(order[i], order[i + 1]))
                << order[i] << " < " << order[i + 1];
            EXPECT_FALSE(kernel_name_less(order[i + 1], order[i]))
                << order[i + 1] << " < " << order[i];
        }
        // Reversing and then sorting checks that the function works as a std::ranges::sort
        // comparator and rebuilds exactly the listed order.
        auto shuffled = order;
        std::ranges::reverse(shuffled);
        std::ranges::sort(shuffled, kernel_name_less);
        EXPECT_EQ(shuffled, order);
    }
    EXPECT_FALSE(kernel_name_less("sda", "sda"));
    // Digit runs compare by value, so a leading zero makes the two names equivalent: neither is
    // less than the other.
    EXPECT_FALSE(kernel_name_less("nvme01n1", "nvme1n1"));
    EXPECT_FALSE(kernel_name_less("nvme1n1", "nvme01n1"));
}

TEST(WindowsSystemType, KernelMachines)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"x86_64", "x64-based PC"},
        {"aarch64", "ARM64-based PC"},
        {"i686", "X86-based PC"},
        {"i386", "X86-based PC"},
        {"riscv64", ""},
        {"", ""},
    };
    for (const auto& [machine, expected] : cases) {
        SCOPED_TRACE(machine);
        EXPECT_EQ(windows_system_type(machine), expected);
    }
}

} // namespace
} // namespace wmic_provider
