/*
 * Builds the report request line, naming the configured support contact or, when none is set, the
 * support team.
 */
#include "main/closing_screen.h"

namespace inventario {

std::string report_request_line(const std::optional<std::string>& support_contact)
{
    std::string line = "## POR FAVOR NOTIFICA ESTE ERROR A ";
    line += support_contact ? *support_contact : "TU EQUIPO DE SOPORTE";
    line += " ##";
    return line;
}

} // namespace inventario
