#pragma once

#include <array>

#include "app/settings.h"

namespace inventario {

// The program's settings, in inventario.ini beside the executable or in their variables.
inline constexpr std::array k_inventario_setting_rows{
    SettingRow{"database_url", "INVENTARIO_DATABASE_URL", &Settings::database_url},
    SettingRow{"support_contact", "INVENTARIO_SUPPORT_CONTACT", &Settings::support_contact},
};
inline constexpr SettingsTable k_inventario_settings{"inventario.ini", k_inventario_setting_rows};

// The variables that carry the settings; wmic is started without them, since the database URL
// holds the password and whatever answers to the name wmic need not be ours.
inline constexpr std::array k_settings_variables = setting_variables(k_inventario_setting_rows);

} // namespace inventario
