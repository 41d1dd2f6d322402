// Runs one query as the program does: "wmi_probe CLASS PROPERTY" prints "lines N" and then each
// value line between brackets; a stop goes to standard error with the stop exit status.
#include <iostream>

#include "inventory/failure.h"
#include "inventory/wmi_query.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: wmi_probe CLASS PROPERTY\n";
        return 2;
    }
    const auto lines = inventario::query_wmi_property(argv[1], argv[2]);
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
