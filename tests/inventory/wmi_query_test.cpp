#include "inventory/wmi_query.h"

#include <gtest/gtest.h>

#include "inventory/process.h"
#include "process_test_support.h"

namespace inventario {
namespace {

using testing::ScopedEnvironment;
using testing::TempFolder;
using Lines = std::vector<std::string>;

// The fake wmic next to the test executable answers every query from a temp folder.
class QueryTest : public ::testing::Test {
protected:
    TempFolder control;
    ScopedEnvironment fake_dir{"FAKE_WMIC_DIR", control.path().string()};
};

TEST_F(QueryTest, ValueLinesOfTheOutput)
{
    struct Case {
        const char* name;
        std::string out;
        std::string err;
        const char* status;
        Lines expected;
    };
    const Case cases[] = {
        {"crlf", "Model  \r\nOptiPlex 7090  \r\nSecond\r\n", "", "0", {"OptiPlex 7090", "Second"}},
        {"cr cr lf", "Size  \r\r\n500107862016  \r\r\n\r\r\n", "", "0", {"500107862016", ""}},
        {"blank lines",
         "Capacity\n8589934592\n\n\n4294967296\n\n",
         "",
         "0",
         {"8589934592", "", "", "4294967296", ""}},
        {"no final line feed",
         "Name\n  Intel(R) Core(TM) i5 \t",
         "",
         "0",
         {"Intel(R) Core(TM) i5"}},
        {"invalid UTF-8", "Manufacturer\nCompa\xf1ia\n", "", "0", {"Compa\xef\xbf\xbdia"}},
        {"header only", "UserName\r\n", "", "0", {}},
        {"empty output", "", "", "0", {}},
        {"failing tool",
         "Name\r\nPC-01\r\n",
         "ERROR:\r\nDescription = Invalid query\r\n",
         "44210",
         {"PC-01"}},
        {"error only", "", "Node - PC\r\nERROR: Invalid class\r\n", "1", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One class per case, so that no case reads another's files.
        const std::string class_name = std::string("case_") + std::to_string(&c - cases);
        control.write(class_name + ".value.out", c.out);
        control.write(class_name + ".value.err", c.err);
        control.write(class_name + ".value.status", c.status);

        const auto lines = query_wmi_property(class_name, "value");

        ASSERT_TRUE(lines.has_value()) << fatal_report(lines.error());
        EXPECT_EQ(*lines, c.expected);
        EXPECT_EQ(control.read(class_name + ".value.cmdline").empty(), false);
    }
}

TEST_F(QueryTest, LargeOutputOnBothStreams)
{
    Lines expected;
    std::string out = "Capacity\r\n";
    while (out.size() < 4 * 1024 * 1024) {
        expected.push_back(std::to_string(expected.size() * 1024));
        out += "  " + expected.back() + "  \r\r\n";
    }
    control.write("memorychip.capacity.out", out);
    control.write("memorychip.capacity.err", std::string(4 * 1024 * 1024, 'e'));

    const auto lines = query_wmi_property("memorychip", "capacity");

    ASSERT_TRUE(lines.has_value()) << fatal_report(lines.error());
    ASSERT_EQ(lines->size(), expected.size());
    EXPECT_TRUE(*lines == expected);
}

// The copy of the probe runs as the program would from its own folder.
struct ProbeRun {
    int exit_status = -1;
    Lines lines;
    std::string standard_error;
};

ProbeRun run_probe(const std::filesystem::path& probe, const std::string& class_name,
                   const std::string& property)
{
    const auto captured = run_captured(probe, "wmi_probe", {class_name, property});
    EXPECT_TRUE(captured.has_value()) << describe(captured.error());
    if (!captured) {
        return {};
    }
    return {captured->exit_status, testing::probe_lines(captured->standard_output),
            captured->standard_error};
}

TEST_F(QueryTest, WmicThatCannotStartStopsTheQuery)
{
    TempFolder folder;
    const auto probe = testing::copy_program("wmi_probe", folder.path());
    const auto broken = folder.write(testing::executable_name("wmic"), "not a program\n");
    std::filesystem::permissions(broken, std::filesystem::perms::owner_all);

    const auto run = run_probe(probe, "computersystem", "model");

    EXPECT_EQ(run.exit_status, 101);
    EXPECT_TRUE(run.lines.empty());
    EXPECT_TRUE(
        run.standard_error.starts_with("Error al obtener el model de computersystem: os error "))
        << run.standard_error;
}

TEST_F(QueryTest, ProbeInTheFakesFolderUsesTheFake)
{
    TempFolder folder;
    const auto probe = testing::copy_program("wmi_probe", folder.path());
    testing::copy_program("wmic", folder.path());
    control.write("computersystem.systemtype.out", "SystemType\r\nfake x64-based PC\r\n");

    const auto run = run_probe(probe, "computersystem", "systemtype");

    EXPECT_EQ(run.exit_status, 0) << run.standard_error;
    EXPECT_EQ(run.lines, Lines{"fake x64-based PC"});
}

} // namespace
} // namespace inventario
