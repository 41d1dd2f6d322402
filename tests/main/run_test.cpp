#include "main/run.h"

#include <gtest/gtest.h>

namespace inventario {
namespace {

TEST(AssembleDeviceRecord, TakesTheFirstValueLineOfEachQueryAndTheSummaries)
{
    GatheredInventory inventory{
        .computersystem_model = {"Latitude 7490", "ignored"},
        .computersystem_name = {"PC-0042"},
        .computersystem_manufacturer = {"Dell Inc."},
        .computersystem_systemtype = {"x64-based PC"},
        .computersystem_username = {"", "CORP\\second"},
        .cpu_name = {"Intel(R) Core(TM) i7-8650U", "Intel(R) Xeon(R) second socket"},
        .disks = {"465 GB, 931 GB", "1 TB"},
        .memories = {"8 GB, 8 GB", "16 GB"},
    };
    const DeviceRecord record = assemble_device_record(inventory, "José Peña");
    EXPECT_EQ(record.cpu_name, "Intel(R) Core(TM) i7-8650U");
    EXPECT_EQ(record.memories_sizes, "8 GB, 8 GB");
    EXPECT_EQ(record.total_memory, "16 GB");
    EXPECT_EQ(record.sizes_string, "465 GB, 931 GB");
    EXPECT_EQ(record.total_disk, "1 TB");
    EXPECT_EQ(record.computersystem_model, "Latitude 7490");
    EXPECT_EQ(record.computersystem_name, "PC-0042");
    EXPECT_EQ(record.computersystem_username, ""); // a blank first line is stored as blank
    EXPECT_EQ(record.computersystem_manufacturer, "Dell Inc.");
    EXPECT_EQ(record.computersystem_systemtype, "x64-based PC");
    EXPECT_EQ(record.user_name, "José Peña");
}

TEST(AssembleDeviceRecord, AQueryWithNoValueLineGivesEmptyText)
{
    GatheredInventory inventory{
        .computersystem_model = {},
        .computersystem_name = {"PC-0042"},
        .computersystem_manufacturer = {},
        .computersystem_systemtype = {},
        .computersystem_username = {},
        .cpu_name = {},
        .disks = {"", "0 B"},
        .memories = {"", "0 B"},
    };
    const DeviceRecord record = assemble_device_record(inventory, "");
    EXPECT_EQ(record.cpu_name, "");
    EXPECT_EQ(record.computersystem_model, "");
    EXPECT_EQ(record.computersystem_name, "PC-0042");
    EXPECT_EQ(record.computersystem_manufacturer, "");
    EXPECT_EQ(record.computersystem_systemtype, "");
    EXPECT_EQ(record.computersystem_username, "");
    EXPECT_EQ(record.memories_sizes, "");
    EXPECT_EQ(record.total_memory, "0 B");
    EXPECT_EQ(record.total_disk, "0 B");
    EXPECT_EQ(record.user_name, "");
}

} // namespace
} // namespace inventario
