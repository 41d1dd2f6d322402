/*
 * On POSIX the native value is already the bytes, so both calls read getenv and copy the value
 * into a string.
 */
#include "base/environment.h"

#include <cstdlib>

namespace inventario {

std::optional<std::string> native_environment_variable(std::string_view name)
{
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

std::optional<std::string> environment_variable(std::string_view name)
{
    return native_environment_variable(name);
}

} // namespace inventario
