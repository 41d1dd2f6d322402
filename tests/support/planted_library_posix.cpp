#include "planted_library.h"

#include <dlfcn.h>

namespace inventario::testing {

std::filesystem::path planted_library_name()
{
    return "evilplug.so";
}

// The dynamic loader finds a library by its bare name in the system's folders only.
std::vector<std::filesystem::path> system_library_stand_ins()
{
    return {};
}

bool load_library(const std::filesystem::path& path)
{
    return dlopen(path.c_str(), RTLD_NOW) != nullptr;
}

// The system's store belongs to the machine; tests leave it alone.
bool trust_root_certificate(const std::filesystem::path&)
{
    return false;
}

} // namespace inventario::testing
