#include "inventory/wmi_query.h"

#include <string>

#include "inventory/process.h"
#include "inventory/value_lines.h"

namespace inventario {

std::expected<std::vector<std::string>, Stop> query_wmi_property(std::string_view class_name,
                                                                 std::string_view property)
{
    std::string stop_message = "Error al obtener el ";
    stop_message.append(property).append(" de ").append(class_name);

    const auto program = find_program("wmic");
    if (!program) {
        return std::unexpected(Stop{std::move(stop_message), program.error()});
    }
    const std::vector<std::string> arguments{std::string(class_name), "get", std::string(property)};
    const auto captured = run_captured(*program, "wmic", arguments);
    if (!captured) {
        return std::unexpected(Stop{std::move(stop_message), captured.error()});
    }
    // wmic's standard error and exit status say nothing that the value lines do not.
    return value_lines(captured->standard_output);
}

} // namespace inventario
