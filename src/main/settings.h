#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace inventario {

// The deployment settings of a run; neither has a built-in value.
struct Settings {
    std::optional<std::string> database_url; // holds a password: never written anywhere
    std::optional<std::string> support_contact;
};

inline constexpr std::string_view k_settings_file_name = "inventario.ini";
inline constexpr std::string_view k_database_url_variable = "INVENTARIO_DATABASE_URL";
inline constexpr std::string_view k_support_contact_variable = "INVENTARIO_SUPPORT_CONTACT";

// The settings that a settings file's text gives: "key = value" lines after an optional UTF-8
// byte-order mark, white space around key and value trimmed. Blank lines, lines beginning with
// "#" or ";", lines without "=", lines that are not UTF-8, unknown keys and empty values are
// ignored; of a key given twice the last one counts.
Settings parse_settings_file(std::string_view text);

// The file's settings, each replaced by its environment variable when that is set and not empty.
Settings override_from_environment(Settings from_file,
                                   const std::optional<std::string>& database_url_variable,
                                   const std::optional<std::string>& support_contact_variable);

// The bytes of a file, or nullopt when it cannot be opened or read.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

// The value of an environment variable as UTF-8, or nullopt when it is not set.
std::optional<std::string> environment_variable(std::string_view name);

// The settings of this process: inventario.ini in the executable's folder (absent or unreadable
// counts as empty), overridden by INVENTARIO_DATABASE_URL and INVENTARIO_SUPPORT_CONTACT.
Settings load_settings();

} // namespace inventario
