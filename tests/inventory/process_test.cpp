#include "inventory/process.h"

#include <cstdint>

#include <gtest/gtest.h>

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

} // namespace
} // namespace inventario
