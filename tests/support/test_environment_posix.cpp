#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include <sys/resource.h>

#include "test_environment.h"

extern char** environ;

namespace inventario::testing {

void set_environment(const std::string& name, const std::optional<std::string>& value)
{
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
}

std::vector<std::string> environment_entries()
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
    return entries;
}

std::string executable_name(std::string_view program)
{
    return std::string(program);
}

const std::string_view k_cpu_name_command_line = "wmic cpu get name";

char path_separator()
{
    return ':';
}

bool running_under_wine()
{
    return false;
}

bool posix_processes()
{
    return true;
}

std::uint64_t peak_resident_bytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024; // KiB on Linux
}

int connection_refused_code()
{
    return ECONNREFUSED;
}

int folder_read_error_code()
{
    return EISDIR;
}

std::optional<unsigned> ansi_code_page()
{
    return std::nullopt;
}

std::filesystem::path null_device()
{
    return "/dev/null";
}

bool make_fifo(const std::filesystem::path& path)
{
    return ::mkfifo(path.c_str(), 0600) == 0;
}

std::string system_message(int code)
{
    // The tests run on one thread, so the plain call is safe here.
    return std::strerror(code);
}

} // namespace inventario::testing
