/*
 * Reads the report's settings through its one-key settings table.
 */
#include "report/report_settings.h"

namespace inventario {

Settings load_report_settings()
{
    return load_settings(k_report_settings);
}

} // namespace inventario
