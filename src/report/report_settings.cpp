#include "report/report_settings.h"

#include <optional>
#include <utility>

#include "base/environment.h"
#include "base/files.h"

namespace inventario {

Settings load_report_settings()
{
    Settings from_file;
    if (const auto folder = own_executable_folder()) {
        from_file = read_settings_file(*folder / k_report_settings_file_name);
    }
    Settings settings = override_from_environment(
        std::move(from_file), environment_variable(k_report_database_url_variable), std::nullopt);
    settings.support_contact.reset();
    return settings;
}

} // namespace inventario
