#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/settings_file.h"

namespace inventario {

// The deployment settings of a run; none has a built-in value.
struct Settings {
    std::optional<std::string> database_url{}; // holds a password: never written anywhere
    std::optional<std::string> support_contact{};
    // Why a settings file that exists gave no settings: the file's path and the failure.
    std::optional<std::string> file_failure{};
    // What the file suggests about a missing setting: keys close to ours, a misnamed file
    // (settings_file_hints).
    std::string file_hints{};
};

// One setting: its key in the settings file, the environment variable that replaces the file's
// value when it is set and not empty, and the member of Settings that it fills.
struct SettingRow {
    std::string_view key;
    std::string_view variable;
    std::optional<std::string> Settings::*value;
};

// The settings of one program: its settings file, beside the executable, and the rows it knows.
struct SettingsTable {
    std::string_view file_name;
    std::span<const SettingRow> rows;
};

// The variables of a table's rows, in their order.
template <std::size_t N>
constexpr std::array<std::string_view, N> setting_variables(const std::array<SettingRow, N>& rows)
{
    std::array<std::string_view, N> variables{};
    for (std::size_t i = 0; i < N; ++i) {
        variables[i] = rows[i].variable;
    }
    return variables;
}

// The settings that reading the table's file gave (read_settings_file with the rows' keys).
Settings settings_from_file(const SettingsTable& table, const SettingsFileRead& read);

// The file's settings, each replaced by its row's variable when that is set and not empty;
// variables holds the variables' values in the order of the rows.
Settings override_from_environment(const SettingsTable& table, Settings from_file,
                                   std::span<const std::optional<std::string>> variables);

// Why there is no database_url: the settings file's failure when it could not be read, else
// "database_url is not configured in <file> or <variable>" and the file's hints.
std::string missing_database_url_text(const SettingsTable& table, const Settings& settings);

// The settings of this process: the table's file in the executable's folder
// (read_settings_file), overridden by the rows' environment variables.
Settings load_settings(const SettingsTable& table);

} // namespace inventario
