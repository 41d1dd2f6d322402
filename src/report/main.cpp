#include "app/process_hardening.h"
#include "base/library_search.h"
#include "report/arguments.h"
#include "report/report.h"

int main(int argc, char** argv)
{
    inventario::restrict_library_search();
    // The process holds the database password: no crash dump may keep it.
    inventario::harden_process();
    return inventario::run_report(inventario::program_arguments(argc, argv));
}
