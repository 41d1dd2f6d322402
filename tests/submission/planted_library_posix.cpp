/*
 * Linux versions of the planted-library helpers: a .so name, the executable folder from the
 * /proc/self/exe link, setenv and unsetenv for the environment, dlopen for loading, and false for
 * the Wine and certificate hooks.
 */
#include "planted_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

namespace inventario::testing {

std::filesystem::path planted_library_name()
{
    return "evilplug.so";
}

std::filesystem::path test_program_folder()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

void set_environment(const std::string& name, const std::optional<std::string>& value)
{
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
}

bool load_library(const std::filesystem::path& path)
{
    // RTLD_NOW resolves every symbol while loading, so a library with unresolved symbols fails
    // here and returns false instead of failing later.
    return dlopen(path.c_str(), RTLD_NOW) != nullptr;
}

char path_separator()
{
    return ':';
}

bool running_under_wine()
{
    return false;
}

// The system's store belongs to the machine; tests leave it alone.
bool trust_root_certificate(const std::filesystem::path&)
{
    return false;
}

} // namespace inventario::testing
