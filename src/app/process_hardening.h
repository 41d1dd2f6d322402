#pragma once

namespace inventario {

// Puts the process into the state that the run relies on, whatever its parent left it in: no
// crash dump or error-report dialog that could hold or wait on the password in memory, and the
// default handling of ended child processes, so that each wmic can be waited for.
void harden_process();

} // namespace inventario
