// What tests need from the machine they run on: environment variables, temporary folders and
// files, UTF-16 bytes, the helper programs built with the tests, and the platform's error codes
// and messages. Expected values come from here, not from the code under test.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inventario::testing {

// A variable of this process's environment, which the programs it starts and the libraries it
// loads see; nullopt when unset.
std::optional<std::string> get_environment(const std::string& name);
void set_environment(const std::string& name, const std::optional<std::string>& value);

// This process's environment, one "name=value" entry each, in the system's order.
std::vector<std::string> environment_entries();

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

// Writes the bytes as the whole file; a failure fails the test.
void write_file(const std::filesystem::path& file, std::string_view bytes);

// The whole file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& file);

// The names of a folder's entries, sorted.
std::vector<std::string> names_in(const std::filesystem::path& folder);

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

// The byte-order marks of UTF-16.
inline constexpr std::string_view k_utf16le_mark = "\xFF\xFE";
inline constexpr std::string_view k_utf16be_mark = "\xFE\xFF";

// The code units as UTF-16 bytes of either order, without a byte-order mark.
std::string utf16le(std::u16string_view units);
std::string utf16be(std::u16string_view units);

// The file name of a program built with the tests: "wmic" or "wmic.exe".
std::string executable_name(std::string_view program);

// The folder that holds the test executables and the helper programs.
std::filesystem::path test_bin_folder();

// Copies a helper program of the tests into the folder and gives the copy's path.
std::filesystem::path copy_program(std::string_view program, const std::filesystem::path& folder);

// What the fake wmic records as its command line when query_wmi_property("cpu", "name") runs it.
extern const std::string_view k_cpu_name_command_line;

// The lines of a wmi_probe output: what stands between the brackets, line ends of either kind.
std::vector<std::string> probe_lines(std::string_view probe_output);

// The separator of the folders in PATH.
char path_separator();

// True for the Windows build running under Wine.
bool running_under_wine();

// Whether processes have POSIX settings: signal dispositions, resource limits, core files.
bool posix_processes();

// The most memory that this process has held resident so far, in bytes.
std::uint64_t peak_resident_bytes();

// The operating system's error code of a refused TCP connection.
int connection_refused_code();

// The operating system's error code of reading a folder as a file.
int folder_read_error_code();

// The system's ANSI code page (GetACP()); nullopt where there is none (POSIX).
std::optional<unsigned> ansi_code_page();

// A file name of the system's null device, which is no regular file: /dev/null, NUL.
std::filesystem::path null_device();

// Makes a FIFO (a named pipe in the file system) at the path; false where the system has none.
bool make_fifo(const std::filesystem::path& path);

// The system's message for an error code, fetched here with the system's own call and left as the
// system gives it apart from the line break that FormatMessageW appends, so that expected texts do
// not come from the code under test.
std::string system_message(int code);

} // namespace inventario::testing
