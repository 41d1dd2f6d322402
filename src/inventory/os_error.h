#pragma once

#include <string>

namespace inventario {

// The system's text for an error code (errno / GetLastError / WSA code), whole, without the line
// break that FormatMessageW appends.
std::string os_error_text(int code);

// The calling thread's last error code (errno / GetLastError()).
int last_os_error();

} // namespace inventario
