#pragma once

#include <cstddef>
#include <string_view>

#include "main/settings.h"

namespace inventario {

// The largest packet the report accepts from the server.
inline constexpr std::size_t k_report_max_allowed_packet = 4 * 1024 * 1024;

inline constexpr std::string_view k_report_settings_file_name = "inventario-informe.ini";
inline constexpr std::string_view k_report_database_url_variable =
    "INVENTARIO_INFORME_DATABASE_URL";

// The report's settings: database_url of inventario-informe.ini in the executable's folder, read
// by the program's own rules for its settings file, replaced by INVENTARIO_INFORME_DATABASE_URL
// when that is set and not empty. Other keys of the file mean nothing to the report.
Settings load_report_settings();

} // namespace inventario
