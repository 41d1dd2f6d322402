#include "inventory/process.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "inventory/program_lookup.h"
#include "test_environment.h"

namespace inventario {
namespace {

using testing::executable_name;
using testing::ScopedEnvironment;
using testing::TempFolder;

// Bytes that repeat at no 64 KiB boundary and hold what text modes change: CR, LF, NUL, Ctrl-Z.
std::string pattern(std::size_t size, std::uint32_t seed)
{
    std::string bytes(size, '\0');
    for (auto& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<char>(seed >> 24);
    }
    bytes.replace(0, 6, "\r\n\n\0\x1a\r", 6);
    return bytes;
}

class RunCapturedTest : public ::testing::Test {
protected:
    TempFolder control;
    ScopedEnvironment fake_dir{"FAKE_WMIC_DIR", control.path().string()};
    std::filesystem::path fake = testing::test_bin_folder() / executable_name("wmic");
};

TEST_F(RunCapturedTest, ReadsLargeOutputOnBothStreamsAtOnce)
{
    // Far more than a pipe holds on either stream: a reader of one stream at a time deadlocks.
    const std::string out = pattern(4 * 1024 * 1024 + 123, 1);
    const std::string err = pattern(4 * 1024 * 1024 + 7, 2);
    control.write("cpu.name.out", out);
    control.write("cpu.name.err", err);
    control.write("cpu.name.status", "7");

    const auto captured = run_captured(fake, "wmic", {"cpu", "get", "name"});

    ASSERT_TRUE(captured.has_value()) << describe(captured.error());
    EXPECT_EQ(captured->exit_status, 7);
    // Comparing sizes first keeps a failure message readable.
    ASSERT_EQ(captured->standard_output.size(), out.size());
    EXPECT_TRUE(captured->standard_output == out);
    ASSERT_EQ(captured->standard_error.size(), err.size());
    EXPECT_TRUE(captured->standard_error == err);
}

TEST_F(RunCapturedTest, ChildSeesTheBareNameAndTheArguments)
{
    const auto captured = run_captured(fake, "wmic", {"cpu", "get", "name"});

    ASSERT_TRUE(captured.has_value()) << describe(captured.error());
    EXPECT_EQ(control.read("cpu.name.cmdline"), testing::k_cpu_name_command_line);
    EXPECT_EQ(captured->standard_output, "");
    EXPECT_EQ(captured->standard_error, "");
    EXPECT_EQ(captured->exit_status, 0);
}

TEST(RunCaptured, ProgramThatCannotStartIsAnOsError)
{
    TempFolder folder;
    const auto not_a_program = folder.write("not_a_program.exe", "just text\n");
    std::filesystem::permissions(not_a_program, std::filesystem::perms::owner_all);
    const std::filesystem::path cases[] = {not_a_program, folder.path() / "missing.exe",
                                           folder.path()};
    for (const auto& executable : cases) {
        SCOPED_TRACE(executable.string());
        const auto captured = run_captured(executable, "wmic", {"cpu", "get", "name"});
        ASSERT_FALSE(captured.has_value());
        EXPECT_EQ(captured.error().kind, FailureKind::os_error);
        EXPECT_NE(captured.error().code, 0);
        EXPECT_FALSE(captured.error().message.empty());
    }
}

TEST(FindProgram, TakesTheFirstFolderThatHoldsTheProgram)
{
    TempFolder empty, first, second;
    for (const auto* folder : {&first, &second}) {
        testing::copy_program("wmic", folder->path());
    }
    const std::filesystem::path folders[] = {empty.path() / "missing", empty.path(), second.path(),
                                             first.path()};

    const auto found = find_program_in("wmic", folders);

    ASSERT_TRUE(found.has_value()) << describe(found.error());
    EXPECT_EQ(*found, second.path() / executable_name("wmic"));
}

TEST(FindProgram, NoFolderHoldingItIsNotFound)
{
    TempFolder empty;
    empty.write("wmic.txt", "");
    const std::filesystem::path folders[] = {empty.path(), empty.path() / "missing"};

    for (const auto& searched : {std::span<const std::filesystem::path>(folders),
                                 std::span<const std::filesystem::path>()}) {
        SCOPED_TRACE(searched.size());
        const auto found = find_program_in("wmic", searched);
        ASSERT_FALSE(found.has_value());
        EXPECT_EQ(found.error().kind, FailureKind::not_found);
        EXPECT_EQ(found.error().code, 0);
        EXPECT_EQ(found.error().message, "program not found");
    }
}

TEST(FindProgram, PlacesThatCannotBeDeterminedAreSkipped)
{
    TempFolder own, on_path;
    testing::copy_program("wmic", on_path.path());
    const Failure unknown{FailureKind::os_error, 5, "Access is denied."};
    const auto path_value = on_path.path().native();
    {
        std::expected<std::filesystem::path, Failure> places[] = {
            std::unexpected(unknown), own.path(), std::unexpected(unknown)};
        const auto folders = search_folders(places, path_value);
        EXPECT_EQ(folders, (std::vector<std::filesystem::path>{own.path(), on_path.path()}));
        // The lookup goes on to PATH and finds the program there.
        const auto found = find_program_in("wmic", folders);
        ASSERT_TRUE(found.has_value()) << describe(found.error());
        EXPECT_EQ(*found, on_path.path() / executable_name("wmic"));
    }
    {
        // With no place known and nothing on PATH, the outcome is the usual not-found.
        std::expected<std::filesystem::path, Failure> places[] = {std::unexpected(unknown),
                                                                  std::unexpected(unknown)};
        const auto found = find_program_in("wmic", search_folders(places, {}));
        ASSERT_FALSE(found.has_value());
        EXPECT_EQ(describe(found.error()), "not found: program not found");
    }
}

TEST(FindProgram, OwnFolderComesFirst)
{
    const auto folders = program_search_folders();
    ASSERT_FALSE(folders.empty());
    EXPECT_TRUE(std::filesystem::exists(folders.front() / executable_name("process_test")));

    // The fake wmic is built next to the tests, so it wins over any other.
    const auto found = find_program("wmic");
    ASSERT_TRUE(found.has_value()) << describe(found.error());
    EXPECT_EQ(*found, folders.front() / executable_name("wmic"));
}

} // namespace
} // namespace inventario
