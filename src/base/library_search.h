#pragma once

namespace inventario {

// Limits the libraries that the process loads from now on, the delay-loaded system DLLs among them,
// to the system's own folder, so that a DLL planted beside the executable, in the working
// directory or in a PATH folder never runs inside the program. The first call of main().
void restrict_library_search();

} // namespace inventario
