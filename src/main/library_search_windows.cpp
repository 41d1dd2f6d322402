#include "main/library_search.h"

#include <windows.h>

namespace inventario {

// Without it LoadLibrary searches the program's folder, the working directory and PATH. Every DLL
// that the program needs is a system one.
void restrict_library_search()
{
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

} // namespace inventario
