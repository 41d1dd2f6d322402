#pragma once

namespace inventario {

// Limits the libraries that the process may load later to the system's own folder, so that a DLL
// planted in the working directory or a PATH folder never runs inside the program. Call first.
void restrict_library_search();

} // namespace inventario
