#include "base/library_search.h"

#include <windows.h>

namespace inventario {

// Without it LoadLibrary searches the executable's folder, the working directory and PATH. Every
// DLL that the programs need is a system one: the imports that are not KnownDLLs are delay-loaded
// (cmake/windows_delay_load.cmake), so their first load comes after this call.
void restrict_library_search()
{
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

} // namespace inventario
