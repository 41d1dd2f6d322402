#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "inventory/failure.h"

namespace inventario {

// Runs "wmic class get property" and returns its value lines; a wmic that cannot be run is a
// stop with "Error al obtener el " + property + " de " + class.
std::expected<std::vector<std::string>, Stop> query_wmi_property(std::string_view class_name,
                                                                  std::string_view property);

} // namespace inventario
