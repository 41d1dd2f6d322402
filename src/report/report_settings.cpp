#include "report/report_settings.h"

#include <array>
#include <optional>
#include <utility>

#include "base/environment.h"
#include "base/files.h"
#include "base/settings_file.h"

namespace inventario {

namespace {

constexpr std::array<std::string_view, 1> k_report_keys{"database_url"};

} // namespace

Settings load_report_settings()
{
    Settings from_file;
    if (const auto folder = own_executable_folder()) {
        const SettingsFileRead read =
            read_settings_file(*folder / k_report_settings_file_name, k_report_keys);
        from_file.database_url = read.found.values.at(0);
        from_file.file_failure = read.failure;
        from_file.file_hints = settings_file_hints(read, k_report_settings_file_name);
    }
    return override_from_environment(
        std::move(from_file), environment_variable(k_report_database_url_variable), std::nullopt);
}

} // namespace inventario
