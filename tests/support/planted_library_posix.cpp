#include "planted_library.h"

#include <dlfcn.h>

namespace inventario::testing {

std::filesystem::path planted_library_name()
{
    return "evilplug.so";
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
