#pragma once

namespace inventario::testing {

// A loopback TCP port that nothing listened on a moment ago: bound, read back and closed.
int free_loopback_port();

} // namespace inventario::testing
