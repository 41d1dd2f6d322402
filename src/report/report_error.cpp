/*
 * Turns a report error into the one line that the run shows: a Spanish label chosen by the error's
 * kind, then a colon and the kind's own detail text.
 */
#include "report/report_error.h"

#include <string_view>

namespace inventario {

namespace {

std::string_view label(ReportErrorKind kind)
{
    switch (kind) {
    case ReportErrorKind::settings:
        return "Error en la configuración";
    case ReportErrorKind::url:
        return "Error en database_url";
    case ReportErrorKind::connection:
        return "Error al conectar con la base de datos";
    case ReportErrorKind::access_denied:
        return "Acceso denegado por la base de datos";
    case ReportErrorKind::missing_object:
        return "Falta la base de datos, la tabla devices o una de sus vistas (sql/schema.sql, "
               "sql/views.sql)";
    case ReportErrorKind::server_too_old:
        return "El servidor es demasiado antiguo para las vistas del informe, que necesitan "
               "MariaDB 10.2 o MySQL 8.0 o posterior";
    case ReportErrorKind::reading:
        return "Error al leer el inventario";
    case ReportErrorKind::writing:
        return "Error al escribir el informe";
    case ReportErrorKind::interrupted:
        return "Informe interrumpido";
    case ReportErrorKind::time_limit:
        return "El informe superó su tiempo máximo";
    }
    // Reached only for a value outside the listed enumerators, such as an integer cast to the
    // enum; each listed kind returns its own label above.
    return "Error";
}

} // namespace

std::string ReportError::display_text() const
{
    // An empty detail still gets the colon and the space after the label.
    std::string text{label(kind)};
    text += ": ";
    text += detail;
    return text;
}

} // namespace inventario
