/*
 * Builds the run's settings. The file inventario.ini is read from the executable's folder, keeping
 * the file's failure and hints. Then each value is replaced by its environment variable when that
 * variable is set and not empty.
 */
#include "main/settings.h"

#include <array>
#include <utility>

#include "base/environment.h"
#include "base/files.h"

namespace inventario {

namespace {

// Position ties each key to its field: settings_from_file reads values.at(0) as database_url and
// values.at(1) as support_contact.
constexpr std::array<std::string_view, 2> k_settings_keys{"database_url", "support_contact"};

void override_with(std::optional<std::string>& setting, const std::optional<std::string>& variable)
{
    // An empty variable counts as unset, so INVENTARIO_DATABASE_URL set to empty text keeps the
    // file's URL instead of clearing it.
    if (variable && !variable->empty()) {
        setting = *variable;
    }
}

} // namespace

Settings settings_from_file(const SettingsFileRead& read)
{
    // The indexes follow the order of k_settings_keys; at throws rather than reading past a
    // shorter list.
    return Settings{
        .database_url = read.found.values.at(0),
        .support_contact = read.found.values.at(1),
        .file_failure = read.failure,
        .file_hints = settings_file_hints(read, k_settings_file_name),
    };
}

Settings override_from_environment(Settings from_file,
                                   const std::optional<std::string>& database_url_variable,
                                   const std::optional<std::string>& support_contact_variable)
{
    override_with(from_file.database_url, database_url_variable);
    override_with(from_file.support_contact, support_contact_variable);
    return from_file;
}

std::string missing_database_url_text(const Settings& settings)
{
    // A settings file that could not be read is why the URL is missing, and what to mend.
    if (settings.file_failure) {
        return *settings.file_failure;
    }
    return std::string(k_database_url_missing) + settings.file_hints;
}

Settings load_settings()
{
    Settings from_file;
    // When the executable's folder cannot be found, no file is read, and only the environment
    // variables can supply values.
    if (const auto folder = own_executable_folder()) {
        from_file =
            settings_from_file(read_settings_file(*folder / k_settings_file_name, k_settings_keys));
    }
    return override_from_environment(std::move(from_file),
                                     environment_variable(k_database_url_variable),
                                     environment_variable(k_support_contact_variable));
}

} // namespace inventario
