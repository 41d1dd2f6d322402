#pragma once

#include <optional>
#include <string>

#include "base/failure.h"

namespace inventario {

// The system's text for an error code (errno / GetLastError / HRESULT / WSA code), whole, without
// the line break that FormatMessageW appends; nullopt when the system has none.
std::optional<std::string> system_error_text(int code);

// system_error_text, or "error <code>" when the system has no text.
std::string os_error_text(int code);

// The calling thread's last error code (errno / GetLastError()).
int last_os_error();

// An os_error failure with the system's text for the code.
Failure os_failure(int code);

// os_failure of the calling thread's last error code.
Failure last_os_failure();

} // namespace inventario
