/*
 * Confines DLL loading to the system folder before anything else runs, then returns the run's exit
 * status.
 */
#include "base/library_search.h"
#include "main/run.h"

int main()
{
    inventario::restrict_library_search();
    return inventario::run_program();
}
