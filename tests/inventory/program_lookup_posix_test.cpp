// Lookup rules that only POSIX systems have.
#include <gtest/gtest.h>

#include "inventory/process.h"
#include "inventory/program_lookup.h"
#include "test_environment.h"

namespace inventario {
namespace {

using testing::ScopedEnvironment;
using testing::TempFolder;
using Paths = std::vector<std::filesystem::path>;

TEST(SplitSearchPath, ColonSeparatesAndEmptyAndRelativeEntriesAreSkipped)
{
    struct Case {
        const char* value;
        Paths expected;
    };
    const Case cases[] = {
        {"/usr/bin:/bin", {"/usr/bin", "/bin"}},
        {"::/usr/bin::/bin:", {"/usr/bin", "/bin"}},
        {"", {}},
        {":", {}},
        // Relative entries would be looked up from the current directory.
        {".:/usr/bin", {"/usr/bin"}},
        {"relative/dir:./bin:..:bin/:/opt/x/", {"/opt/x/"}},
        {"\"/quoted\":~/bin:/bin", {"/bin"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(split_search_path(c.value), c.expected);
    }
}

TEST(FindProgram, SkipsEntriesThatAreNotExecutableFiles)
{
    TempFolder directory, plain, executable;
    std::filesystem::create_directory(directory.path() / "wmic");
    plain.write("wmic", "#!/bin/sh\n");
    testing::copy_program("wmic", executable.path());
    const Paths folders = {directory.path(), plain.path(), executable.path()};

    const auto found = find_program_in("wmic", folders);

    ASSERT_TRUE(found.has_value()) << describe(found.error());
    EXPECT_EQ(*found, executable.path() / "wmic");
}

// A probe copied into its own folder, with PATH and the current directory under the test's control.
class LookupTest : public ::testing::Test {
protected:
    TempFolder control, own, on_path, current;
    ScopedEnvironment fake_dir{"FAKE_WMIC_DIR", control.path().string()};
    ScopedEnvironment path{"PATH", on_path.path().string()};
    std::filesystem::path probe = testing::copy_program("wmi_probe", own.path());

    std::string run_probe(int expected_status)
    {
        const auto captured = run_captured(probe, "wmi_probe", {"computersystem", "model"});
        EXPECT_TRUE(captured.has_value()) << describe(captured.error());
        if (!captured) {
            return {};
        }
        EXPECT_EQ(captured->exit_status, expected_status) << captured->standard_error;
        return captured->exit_status == 0 ? captured->standard_output : captured->standard_error;
    }

    void SetUp() override
    {
        control.write("computersystem.model.out", "Model\nFake Model\n");
        // A wmic on PATH that cannot be started tells its use apart from the fake's.
        const auto broken = on_path.write("wmic", "not a program\n");
        std::filesystem::permissions(broken, std::filesystem::perms::owner_all);
    }
};

TEST_F(LookupTest, OwnFolderBeatsPath)
{
    testing::copy_program("wmic", own.path());
    EXPECT_EQ(testing::probe_lines(run_probe(0)), std::vector<std::string>{"Fake Model"});
}

TEST_F(LookupTest, PathIsSearchedAfterTheOwnFolder)
{
    EXPECT_EQ(run_probe(101),
              "Error al obtener el model de computersystem: os error 8: Exec format error\n");
}

TEST_F(LookupTest, CurrentDirectoryIsNotSearched)
{
    testing::copy_program("wmic", current.path());
    const auto old_current = std::filesystem::current_path();
    std::filesystem::current_path(current.path());
    // Empty entries would stand for the current directory in a shell's lookup.
    ScopedEnvironment empty_entries{"PATH", "::"};

    const std::string report = run_probe(101);

    std::filesystem::current_path(old_current);
    EXPECT_EQ(report,
              "Error al obtener el model de computersystem: not found: program not found\n");
    EXPECT_FALSE(std::filesystem::exists(control.path() / "computersystem.model.cmdline"));
}

TEST_F(LookupTest, RelativePathEntriesAreNotSearched)
{
    std::filesystem::create_directory(current.path() / "bin");
    testing::copy_program("wmic", current.path());
    testing::copy_program("wmic", current.path() / "bin");
    const auto old_current = std::filesystem::current_path();
    std::filesystem::current_path(current.path());
    ScopedEnvironment relative{"PATH", ".:bin:./bin"};

    const std::string report = run_probe(101);

    std::filesystem::current_path(old_current);
    EXPECT_EQ(report,
              "Error al obtener el model de computersystem: not found: program not found\n");
    EXPECT_FALSE(std::filesystem::exists(control.path() / "computersystem.model.cmdline"));
}

} // namespace
} // namespace inventario
