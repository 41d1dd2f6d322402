#include "inventory/wmi_query.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "inventory/process.h"
#include "main/settings.h"
#include "test_environment.h"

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

        const auto lines = query_wmi_property(find_wmic(), class_name, "value", {});

        ASSERT_TRUE(lines.has_value()) << fatal_report(lines.error());
        EXPECT_EQ(*lines, ValueLines(c.expected));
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

    const auto lines = query_wmi_property(find_wmic(), "memorychip", "capacity", {});

    ASSERT_TRUE(lines.has_value()) << fatal_report(lines.error());
    ASSERT_EQ(lines->size(), expected.size());
    EXPECT_TRUE(*lines == ValueLines(expected));
}

std::vector<std::string> sorted_lines(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    std::ranges::sort(lines);
    return lines;
}

TEST_F(QueryTest, ChildGetsTheEnvironmentWithoutTheSettings)
{
    ScopedEnvironment url{"INVENTARIO_DATABASE_URL", "mysql://inventario:s3cret@db.example/inv"};
    ScopedEnvironment contact{"INVENTARIO_SUPPORT_CONTACT", "soporte@example.org"};
    // Names that only begin like a setting, and values that hold "=", pass unchanged.
    ScopedEnvironment longer{"INVENTARIO_DATABASE_URL_OLD", "a=b"};
    ScopedEnvironment shorter{"INVENTARIO_DATABASE", "=kept="};
    std::vector<std::string> expected;
    for (std::string& entry : testing::environment_entries()) {
        if (!entry.starts_with("INVENTARIO_DATABASE_URL=") &&
            !entry.starts_with("INVENTARIO_SUPPORT_CONTACT=")) {
            expected.push_back(std::move(entry));
        }
    }
    std::ranges::sort(expected);
    ASSERT_NE(std::ranges::find(expected, "INVENTARIO_DATABASE_URL_OLD=a=b"), expected.end());

    const auto lines = query_wmi_property(find_wmic(), "cpu", "name", k_settings_variables);

    ASSERT_TRUE(lines.has_value()) << fatal_report(lines.error());
    const std::string received = control.read("cpu.name.env");
    EXPECT_EQ(received.find("s3cret"), std::string::npos);
    EXPECT_EQ(received.find("soporte@example.org"), std::string::npos);
    EXPECT_EQ(sorted_lines(received), expected);
}

TEST_F(QueryTest, AFailedLookupStopsTheQueryItIsGivenTo)
{
    const WmicProgram missing =
        std::unexpected(Failure{FailureKind::not_found, 0, "program not found"});

    const auto lines = query_wmi_property(missing, "computersystem", "username", {});

    ASSERT_FALSE(lines.has_value());
    EXPECT_EQ(fatal_report(lines.error()),
              "Error al obtener el username de computersystem: not found: program not found");
    // Nothing ran.
    EXPECT_TRUE(control.read("computersystem.username.cmdline").empty());
}

// Output of exactly k_captured_output_limit bytes: a header line and then lines "1".
struct BoundFixture {
    std::string out = "S\n";
    std::string repeat;
    int times = 15;
    std::size_t lines = 0;

    BoundFixture()
    {
        constexpr std::size_t block = 1024 * 1024;
        static_assert(k_captured_output_limit == 16 * block);
        for (std::size_t i = 1; i < block / 2; ++i) {
            out += "1\n";
        }
        for (std::size_t i = 0; i < block / 2; ++i) {
            repeat += "1\n";
        }
        lines = (out.size() - 2) / 2 + static_cast<std::size_t>(times) * (repeat.size() / 2);
    }
};

TEST_F(QueryTest, OutputPastTheBoundStopsTheQuery)
{
    const BoundFixture fixture;
    struct Case {
        const char* name;
        std::string out;
        int times;
        bool fits;
    };
    const Case cases[] = {
        {"exactly the bound", fixture.out, fixture.times, true},
        {"one byte past it", fixture.out + "9", fixture.times, false},
        // The child is still writing when the reading stops; closing the pipe must end it.
        {"far past it", fixture.out, 4 * fixture.times, false},
    };
    for (const auto& c : cases) {
        for (const KeptLines kept : {KeptLines::all, KeptLines::first}) {
            SCOPED_TRACE(std::string(c.name) + (kept == KeptLines::all ? ", all" : ", first"));
            control.write("diskdrive.size.out", c.out);
            control.write("diskdrive.size.repeat", fixture.repeat);
            control.write("diskdrive.size.times", std::to_string(c.times));

            const auto lines = query_wmi_property(find_wmic(), "diskdrive", "size", {}, kept);

            if (c.fits) {
                ASSERT_TRUE(lines.has_value()) << fatal_report(lines.error());
                EXPECT_EQ(lines->size(), kept == KeptLines::all ? fixture.lines : 1u);
                EXPECT_EQ(*lines->begin(), "1");
                continue;
            }
            ASSERT_FALSE(lines.has_value());
            EXPECT_EQ(fatal_report(lines.error()),
                      "Error al obtener el size de diskdrive: invalid data: output larger than "
                      "16777216 bytes");
        }
    }
}

TEST_F(QueryTest, FirstLineQueryGivesTheFirstValueLineOnly)
{
    std::string long_tail = "Name\r\nIntel(R) Core(TM) i7  \r\n";
    while (long_tail.size() < 3 * 1024 * 1024) {
        long_tail += "second processor, ignored\r\n";
    }
    struct Case {
        const char* name;
        std::string out;
        Lines expected;
    };
    const Case cases[] = {
        {"several lines", "Model\r\n  OptiPlex 7090 \r\nOther\r\nThird\r\n", {"OptiPlex 7090"}},
        {"long tail", long_tail, {"Intel(R) Core(TM) i7"}},
        {"no line feed after the value", "Model\nVostro", {"Vostro"}},
        {"blank first value", "UserName\r\n\r\nDOMAIN\\user\r\n", {""}},
        {"header only", "UserName", {}},
        {"empty", "", {}},
        // 0A bytes inside UTF-16 code units are no line feeds.
        {"UTF-16",
         std::string(testing::k_utf16le_mark) +
             testing::utf16le(u"Name\r\n\u0A0A\u010A\r\nsecond\r\n"),
         {"\u0A0A\u010A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        control.write("cpu.name.out", c.out);

        const auto lines = query_wmi_property(find_wmic(), "cpu", "name", {}, KeptLines::first);

        ASSERT_TRUE(lines.has_value()) << fatal_report(lines.error());
        EXPECT_EQ(*lines, ValueLines(c.expected));
    }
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
