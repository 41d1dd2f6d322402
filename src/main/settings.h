#pragma once

#include <array>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure.h"

namespace inventario {

// The deployment settings of a run; neither has a built-in value.
struct Settings {
    std::optional<std::string> database_url; // holds a password: never written anywhere
    std::optional<std::string> support_contact;
    // Why a settings file that exists gave no settings: the file's path and the failure.
    std::optional<std::string> file_failure;
};

inline constexpr std::string_view k_settings_file_name = "inventario.ini";
inline constexpr std::string_view k_database_url_variable = "INVENTARIO_DATABASE_URL";
inline constexpr std::string_view k_support_contact_variable = "INVENTARIO_SUPPORT_CONTACT";

// The variables that carry the settings; wmic is started without them, since the database URL
// holds the password and whatever answers to the name wmic need not be ours.
inline constexpr std::array k_settings_variables{k_database_url_variable,
                                                 k_support_contact_variable};

// The text of a settings file's bytes: UTF-8, or UTF-16 after its byte-order mark (Notepad's
// "Unicode" and "Unicode big endian"), as UTF-8; invalid_data for bytes that are not text (NUL
// bytes, a UTF-16 text that is cut or holds an unpaired surrogate).
std::expected<std::string, Failure> settings_file_text(std::string_view bytes);

// The settings that a settings file's text gives: "key = value" lines after an optional UTF-8
// byte-order mark, white space around key and value trimmed. Blank lines, lines beginning with
// "#" or ";", lines without "=", lines that are not UTF-8, unknown keys and empty values are
// ignored; of a key given twice the last one counts.
Settings parse_settings_file(std::string_view text);

// The file's settings, each replaced by its environment variable when that is set and not empty.
Settings override_from_environment(Settings from_file,
                                   const std::optional<std::string>& database_url_variable,
                                   const std::optional<std::string>& support_contact_variable);

// The settings of the file: none when it does not exist; none and file_failure when it cannot be
// read or is not text.
Settings read_settings_file(const std::filesystem::path& path);

// The settings of this process: inventario.ini in the executable's folder (read_settings_file),
// overridden by INVENTARIO_DATABASE_URL and INVENTARIO_SUPPORT_CONTACT.
Settings load_settings();

} // namespace inventario
