#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace inventario {

// The value of an environment variable as the platform keeps it (bytes / UTF-16), or nullopt
// when it is not set.
std::optional<std::filesystem::path::string_type>
native_environment_variable(std::string_view name);

// The value of an environment variable as UTF-8, or nullopt when it is not set.
std::optional<std::string> environment_variable(std::string_view name);

} // namespace inventario
