/*
 * Builds a run's Settings in three steps: load_settings gathers each row's key and environment
 * variable, reads the table's file beside the executable through settings_from_file, then
 * override_from_environment lets non-empty variables replace the file's values. The file's values
 * and the variables are matched to rows by index, so the table's row order is what ties all three
 * steps together.
 */
#include "app/settings.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/environment.h"
#include "base/files.h"

namespace inventario {

Settings settings_from_file(const SettingsTable& table, const SettingsFileRead& read)
{
    Settings settings{
        .file_failure = read.failure,
        .file_hints = settings_file_hints(read, table.file_name),
    };
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        // Row i takes the read's i-th value because the keys were passed to the read in row order;
        // at() throws if the read holds fewer values than the table has rows.
        settings.*table.rows[i].value = read.found.values.at(i);
    }
    return settings;
}

Settings override_from_environment(const SettingsTable& table, Settings from_file,
                                   std::span<const std::optional<std::string>> variables)
{
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        // An empty variable counts as unset, so the file's value stays; variables needs an entry
        // for each row.
        if (const std::optional<std::string>& variable = variables[i];
            variable && !variable->empty()) {
            from_file.*table.rows[i].value = *variable;
        }
    }
    return from_file;
}

std::string missing_database_url_text(const SettingsTable& table, const Settings& settings)
{
    // A settings file that could not be read is why the URL is missing, and what to mend.
    if (settings.file_failure) {
        return *settings.file_failure;
    }
    const auto row = std::ranges::find(table.rows, &Settings::database_url, &SettingRow::value);
    std::string text{row->key};
    text.append(" is not configured in ").append(table.file_name);
    text.append(" or ").append(row->variable);
    return text + settings.file_hints;
}

Settings load_settings(const SettingsTable& table)
{
    std::vector<std::string_view> keys;
    std::vector<std::optional<std::string>> variables;
    for (const SettingRow& row : table.rows) {
        keys.push_back(row.key);
        variables.push_back(environment_variable(row.variable));
    }
    Settings from_file;
    // Without the executable's folder no file is read and every setting starts unset, so only the
    // environment variables can fill them.
    if (const auto folder = own_executable_folder()) {
        from_file = settings_from_file(table, read_settings_file(*folder / table.file_name, keys));
    }
    return override_from_environment(table, std::move(from_file), variables);
}

} // namespace inventario
