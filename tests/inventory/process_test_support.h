#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Test helpers for child processes: the little that differs per platform, and a temp folder.
namespace inventario::testing {

// An environment variable of this process, which children inherit; nullopt when unset.
std::optional<std::string> get_environment(const std::string& name);
void set_environment(const std::string& name, const std::optional<std::string>& value);

// This process's environment, one "name=value" entry each, in the system's order.
std::vector<std::string> environment_entries();

// The file name of a program built with the tests: "wmic" or "wmic.exe".
std::string executable_name(std::string_view program);

// What the fake wmic records as its command line when query_wmi_property("cpu", "name") runs it.
extern const std::string_view k_cpu_name_command_line;

// Sets a variable for the lifetime of the object and restores the old value after.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::optional<std::string>& value)
        : name_(std::move(name)), old_(get_environment(name_))
    {
        set_environment(name_, value);
    }
    ~ScopedEnvironment() { set_environment(name_, old_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A new empty folder under the system's temp folder, removed with its content at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes a file of these bytes in the folder and gives its path.
    std::filesystem::path write(const std::string& name, std::string_view bytes) const;
    std::string read(const std::string& name) const;

private:
    std::filesystem::path path_;
};

// The folder that holds the test executables and the helper programs.
std::filesystem::path test_bin_folder();

// Copies a helper program of the tests into the folder and gives the copy's path.
std::filesystem::path copy_program(std::string_view program, const std::filesystem::path& folder);

// The lines of a wmi_probe output: what stands between the brackets, line ends of either kind.
std::vector<std::string> probe_lines(std::string_view probe_output);

} // namespace inventario::testing
