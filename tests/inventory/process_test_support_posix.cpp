#include <cstdlib>

#include "process_test_support.h"

extern char** environ;

namespace inventario::testing {

const std::string_view k_cpu_name_command_line = "wmic cpu get name";

std::optional<std::string> get_environment(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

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

} // namespace inventario::testing
