// Runs one query as the program does: "wmi_probe CLASS PROPERTY [first]" prints "lines N" and then
// each value line between brackets; a stop goes to standard error with the stop exit status.
// With "first" only the first value line is kept, as for the queries whose first line is stored.
#include <iostream>
#include <string_view>

#include "base/failure.h"
#include "inventory/wmi_query.h"
#include "main/settings.h"

int main(int argc, char** argv)
{
    const bool first = argc == 4 && std::string_view(argv[3]) == "first";
    if (argc != 3 && !first) {
        std::cerr << "usage: wmi_probe CLASS PROPERTY [first]\n";
        return 2;
    }
    const auto lines = inventario::query_wmi_property(
        inventario::find_wmic(), argv[1], argv[2], inventario::k_settings_variables,
        first ? inventario::KeptLines::first : inventario::KeptLines::all);
    if (!lines) {
        std::cerr << inventario::fatal_report(lines.error()) << '\n';
        return inventario::k_stop_exit_status;
    }
    std::cout << "lines " << lines->size() << '\n';
    for (const auto& line : *lines) {
        std::cout << '[' << line << "]\n";
    }
    return std::cout.flush() ? 0 : 1;
}
