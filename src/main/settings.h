#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "base/settings_file.h"

namespace inventario {

// The deployment settings of a run; neither has a built-in value.
struct Settings {
    std::optional<std::string> database_url; // holds a password: never written anywhere
    std::optional<std::string> support_contact;
    // Why a settings file that exists gave no settings: the file's path and the failure.
    std::optional<std::string> file_failure;
    // What the file suggests about a missing setting: keys close to ours, a misnamed file
    // (settings_file_hints).
    std::string file_hints{};
};

inline constexpr std::string_view k_settings_file_name = "inventario.ini";
inline constexpr std::string_view k_database_url_variable = "INVENTARIO_DATABASE_URL";
inline constexpr std::string_view k_support_contact_variable = "INVENTARIO_SUPPORT_CONTACT";

// The detail of the URL failure reported when no database_url has been configured.
inline constexpr std::string_view k_database_url_missing =
    "database_url is not configured in inventario.ini or INVENTARIO_DATABASE_URL";

// The variables that carry the settings; wmic is started without them, since the database URL
// holds the password and whatever answers to the name wmic need not be ours.
inline constexpr std::array k_settings_variables{k_database_url_variable,
                                                 k_support_contact_variable};

// The settings that reading inventario.ini gave.
Settings settings_from_file(const SettingsFileRead& read);

// The file's settings, each replaced by its environment variable when that is set and not empty.
Settings override_from_environment(Settings from_file,
                                   const std::optional<std::string>& database_url_variable,
                                   const std::optional<std::string>& support_contact_variable);

// Why there is no database_url: the settings file's failure when it could not be read, else
// k_database_url_missing and the file's hints.
std::string missing_database_url_text(const Settings& settings);

// The settings of this process: inventario.ini in the executable's folder (read_settings_file),
// overridden by INVENTARIO_DATABASE_URL and INVENTARIO_SUPPORT_CONTACT.
Settings load_settings();

} // namespace inventario
