/*
 * Runs the built provider executable as a separate process and checks its standard output,
 * standard error and exit status byte for byte. The environment variable INVENTARIO_PROVIDER_ROOT
 * points it at a fixture tree. Each case becomes one shell command, and run_provider_process
 * collects what that process wrote. The statuses seen here are 1 for a bad command line and 2 for
 * facts that cannot be read.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

const std::string k_fixtures = WMIC_PROVIDER_FIXTURES;
const std::string k_provider = WMIC_PROVIDER_EXECUTABLE;

struct ProcessRun {
    std::string standard_output;
    std::string standard_error;
    int exit_status = -1;
};

// Starts the built provider through the shell with the given environment assignments.
ProcessRun run_provider_process(const std::string& environment, const std::string& arguments)
{
    // Standard error goes to this file because popen reads only standard output; every run reuses
    // the same path, and the shell redirection truncates and rewrites it.
    const std::string error_file = testing::TempDir() + "wmic_provider_stderr";
    // env -u SUDO_USER drops any SUDO_USER inherited from the test's own environment, so only a
    // case's own assignments set it. The arguments are not quoted, so the shell splits them into
    // separate words.
    const std::string command = "env -u SUDO_USER " + environment + " '" + k_provider + "' " +
                                arguments + " 2>'" + error_file + "'";
    ProcessRun result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "popen failed: " << command;
        return result;
    }
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        result.standard_output.append(buffer, got);
    }
    const int status = ::pclose(pipe);
    // A process ended by a signal has no exit code and is reported as -1, which no case expects.
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ostringstream errors;
    errors << std::ifstream{error_file, std::ios::binary}.rdbuf();
    result.standard_error = errors.str();
    return result;
}

// One start of the provider and what it must write and exit with.
struct Case {
    std::string environment;
    std::string arguments;
    std::string standard_output;
    std::string standard_error;
    int exit_status;
};

void expect_runs(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment + " " + c.arguments);
        const ProcessRun result = run_provider_process(c.environment, c.arguments);
        EXPECT_EQ(result.standard_output, c.standard_output);
        EXPECT_EQ(result.standard_error, c.standard_error);
        EXPECT_EQ(result.exit_status, c.exit_status);
    }
}

const std::string k_desktop = "INVENTARIO_PROVIDER_ROOT='" + k_fixtures + "/desktop'";

TEST(ProviderProcess, AnswersFromTheRootInTheEnvironment)
{
    const std::string laptop = "INVENTARIO_PROVIDER_ROOT='" + k_fixtures + "/laptop'";
    // Class and property are matched in any case. A SUDO_USER assignment replaces the user found
    // in the tree, so lucía becomes ana.
    expect_runs({
        {k_desktop, "DiskDrive GET Size", "Size\n512110190592\n2000398934016\n", "", 0},
        {k_desktop, "memorychip get capacity",
         "Capacity\n8589934592\n8589934592\n17179869184\n17179869184\n", "", 0},
        {k_desktop, "ComputerSystem get Model", "Model\nOptiPlex 7090\n", "", 0},
        {laptop, "computersystem get username", "UserName\nportatil-3\\lucía\n", "", 0},
        {laptop + " SUDO_USER=ana", "computersystem get username", "UserName\nportatil-3\\ana\n",
         "", 0},
    });
}

TEST(ProviderProcess, BadCommandLinesFailWithOneLine)
{
    const std::string usage = "wmic: usage: wmic CLASS get PROPERTY\n";
    expect_runs({
        {k_desktop, "", "", usage, 1},
        {k_desktop, "cpu get", "", usage, 1},
        {k_desktop, "os get caption", "", "wmic: unknown class: os\n", 1},
        {k_desktop, "cpu get size", "", "wmic: unknown property of cpu: size\n", 1},
    });
}

TEST(ProviderProcess, UnreadableFactsFailWithOneLine)
{
    expect_runs({
        {"INVENTARIO_PROVIDER_ROOT='" + k_fixtures + "/no-such-tree'", "cpu get name", "",
         "wmic: cannot read " + k_fixtures +
             "/no-such-tree/proc/cpuinfo: No such file or directory\n",
         2},
    });
}

} // namespace
