// Process hygiene that only POSIX systems show.
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "inventory/process.h"
#include "inventory/wmi_query.h"
#include "test_environment.h"

namespace inventario {
namespace {

using testing::ScopedEnvironment;
using testing::TempFolder;

std::size_t open_descriptors()
{
    const std::filesystem::directory_iterator entries("/proc/self/fd");
    return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
}

TEST(RunCaptured, LeavesNoChildAndNoDescriptorBehind)
{
    TempFolder control;
    ScopedEnvironment fake_dir{"FAKE_WMIC_DIR", control.path().string()};
    control.write("cpu.name.out", "Name\ncpu\n");
    control.write("cpu.name.status", "3");
    const std::size_t before = open_descriptors();

    for (int i = 0; i < 3; ++i) {
        const auto lines = query_wmi_property(find_wmic(), "cpu", "name", {});
        ASSERT_TRUE(lines.has_value()) << fatal_report(lines.error());
        EXPECT_EQ(*lines, ValueLines{"cpu"});
        const auto failed = run_captured(control.path(), "wmic", {});
        EXPECT_FALSE(failed.has_value());
    }

    EXPECT_EQ(open_descriptors(), before);
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

// Sanitizers keep freed memory and shadow every byte, so their peaks say nothing here.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool k_sanitized = true;
#else
constexpr bool k_sanitized = false;
#endif

// The peak resident memory, in bytes, of a probe that runs one query; its output is dropped.
long peak_memory_of_probe(std::vector<std::string> arguments)
{
    std::string program = (testing::test_bin_folder() / "wmi_probe").string();
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    int status = 0;
    rusage usage{};
    EXPECT_EQ(::wait4(pid, &status, 0, &usage), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return usage.ru_maxrss * 1024;
}

TEST(QueryMemory, PeakIsProportionateToTheOutput)
{
    if (k_sanitized) {
        GTEST_SKIP() << "sanitizer build";
    }
    TempFolder control;
    ScopedEnvironment fake_dir{"FAKE_WMIC_DIR", control.path().string()};
    constexpr long mib = 1024 * 1024;
    // 15 MiB of blank lines: the most value lines that so many bytes can hold.
    control.write("memorychip.capacity.out", "Capacity\n");
    control.write("memorychip.capacity.repeat", std::string(mib, '\n'));
    control.write("memorychip.capacity.times", "15");
    // The same amount after the first line of a query whose first line alone is used.
    control.write("cpu.name.out", "Name\nIntel\n");
    control.write("cpu.name.repeat", std::string(mib - 1, 'x') + "\n");
    control.write("cpu.name.times", "15");
    control.write("computersystem.model.out", "Model\nSmall\n");

    const long base = peak_memory_of_probe({"computersystem", "model"});
    const long all_lines = peak_memory_of_probe({"memorychip", "capacity"});
    const long first_line = peak_memory_of_probe({"cpu", "name", "first"});

    // The captured text, and value lines that cost no more than it did.
    EXPECT_LT(all_lines - base, 3 * 15 * mib) << "base " << base;
    EXPECT_LT(first_line - base, 2 * mib) << "base " << base;
}

TEST(RunCaptured, ChildGetsTheDefaultSigpipeBack)
{
    // The console ignores SIGPIPE in this process; a child must not inherit that.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGPIPE, &ignore, &previous), 0);
    const auto captured = run_captured("/bin/cat", "cat", {"/proc/self/status"});
    sigaction(SIGPIPE, &previous, nullptr);
    ASSERT_TRUE(captured) << describe(captured.error());
    const auto& status = captured->standard_output;
    const auto at = status.find("SigIgn:\t");
    ASSERT_NE(at, std::string::npos) << status;
    const unsigned long long ignored = std::stoull(status.substr(at + 8, 16), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << status.substr(at, 25);
}

} // namespace
} // namespace inventario
