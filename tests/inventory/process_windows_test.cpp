// Process details of Windows, and the system's own wmic.
#include <windows.h>

#include <algorithm>
#include <chrono>

#include <gtest/gtest.h>

#include "inventory/process.h"
#include "inventory/wmi_query.h"
#include "main/settings.h"
#include "test_environment.h"

namespace inventario {
namespace {

using testing::ScopedEnvironment;
using testing::TempFolder;
using Lines = std::vector<std::string>;

// The probe copied alone into a temp folder reaches the system's wmic.
class SystemWmicTest : public ::testing::Test {
protected:
    TempFolder own;
    std::filesystem::path probe = testing::copy_program("wmi_probe", own.path());

    Lines query(const std::string& class_name, const std::string& property)
    {
        const auto captured = run_captured(probe, "wmi_probe", {class_name, property});
        EXPECT_TRUE(captured.has_value()) << describe(captured.error());
        if (!captured) {
            return {};
        }
        EXPECT_EQ(captured->exit_status, 0) << captured->standard_error;
        return testing::probe_lines(captured->standard_output);
    }
};

TEST_F(SystemWmicTest, CurrentDirectoryIsNotSearched)
{
    TempFolder control, current;
    ScopedEnvironment fake_dir{"FAKE_WMIC_DIR", control.path().string()};
    testing::copy_program("wmic", current.path());
    const auto old_current = std::filesystem::current_path();
    std::filesystem::current_path(current.path());

    const Lines lines = query("computersystem", "model");

    std::filesystem::current_path(old_current);
    EXPECT_FALSE(std::filesystem::exists(control.path() / "computersystem.model.cmdline"));
    EXPECT_FALSE(lines.empty());
}

bool all_digits(const std::string& text)
{
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// The system's wmic writes UTF-16 with a byte-order mark when its output is a pipe.
TEST_F(SystemWmicTest, AnswersEveryQueryOfTheInventory)
{
    struct Case {
        const char* class_name;
        const char* property;
        bool (*sensible)(const std::string&);
    };
    const auto non_empty = [](const std::string& value) { return !value.empty(); };
    const Case cases[] = {
        {"computersystem", "model", non_empty},
        {"computersystem", "name", non_empty},
        {"computersystem", "manufacturer", non_empty},
        {"computersystem", "systemtype",
         [](const std::string& value) { return value.find("PC") != std::string::npos; }},
        {"computersystem", "username", non_empty},
        {"cpu", "name", non_empty},
        {"diskdrive", "size", all_digits},
        {"memorychip", "capacity", all_digits},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.class_name) + " " + c.property);
        const Lines lines = query(c.class_name, c.property);
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(c.sensible(lines.front())) << "[" << lines.front() << "]";
        // Values are trimmed text: no NUL bytes or byte-order mark from a misread encoding.
        for (const auto& line : lines) {
            EXPECT_EQ(line.find('\0'), std::string::npos) << line;
            EXPECT_FALSE(line.starts_with("\xef\xbb\xbf")) << line;
        }
    }
}

TEST(QueryEnvironment, ChildLacksTheSettingsInAnyCase)
{
    TempFolder control;
    ScopedEnvironment fake_dir{"FAKE_WMIC_DIR", control.path().string()};
    // Windows finds a variable by its name in any case, so the child would too.
    ScopedEnvironment url{"inventario_Database_Url", "mysql://inventario:s3cret@db.example/inv"};
    ScopedEnvironment contact{"Inventario_Support_Contact", "soporte@example.org"};
    ScopedEnvironment early{"aa_inventario_test", "first"};
    ScopedEnvironment late{"ZZ_INVENTARIO_TEST", "last=1"};

    const auto lines = query_wmi_property(find_wmic(), "cpu", "name", k_settings_variables);

    ASSERT_TRUE(lines.has_value()) << fatal_report(lines.error());
    const std::string received = control.read("cpu.name.env");
    EXPECT_EQ(received.find("s3cret"), std::string::npos);
    EXPECT_EQ(received.find("soporte@example.org"), std::string::npos);
    const std::string entries = "\n" + received;
    EXPECT_NE(entries.find("\naa_inventario_test=first\n"), std::string::npos) << received;
    EXPECT_NE(entries.find("\nZZ_INVENTARIO_TEST=last=1\n"), std::string::npos) << received;
}

TEST(RunCaptured, EndsWithTheChildEvenIfAGrandchildHoldsItsPipes)
{
    // Wine starts its services from whichever process needs them first, and they inherit that
    // process's handles: a wmic child can leave its pipes open behind it.
    const auto started = std::chrono::steady_clock::now();
    const auto captured = run_captured(testing::test_bin_folder() / "linger.exe", "linger", {});
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(captured) << describe(captured.error());
    EXPECT_EQ(captured->standard_output, "parent output\n");
    EXPECT_EQ(captured->exit_status, 0);
    EXPECT_LT(took, std::chrono::seconds(5)) << "waited for the lingering grandchild";
}

} // namespace
} // namespace inventario
