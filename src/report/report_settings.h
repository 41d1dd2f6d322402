#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "app/settings.h"

namespace inventario {

// The largest packet the report accepts from the server.
inline constexpr std::size_t k_report_max_allowed_packet = 4 * 1024 * 1024;

// The report's one setting; other keys of its file mean nothing to it.
inline constexpr std::array k_report_setting_rows{
    SettingRow{"database_url", "INVENTARIO_INFORME_DATABASE_URL", &Settings::database_url},
};
inline constexpr SettingsTable k_report_settings{"inventario-informe.ini", k_report_setting_rows};

// The report's settings: database_url of inventario-informe.ini in the executable's folder, read
// by the program's own rules for its settings file, replaced by INVENTARIO_INFORME_DATABASE_URL
// when that is set and not empty.
Settings load_report_settings();

} // namespace inventario
