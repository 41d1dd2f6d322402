/*
 * Builds os_error failures from a code, taking the system's text from system_error_text and
 * falling back to "error <code>" when there is none.
 */
#include "base/os_error.h"

namespace inventario {

std::string os_error_text(int code)
{
    std::optional<std::string> text = system_error_text(code);
    if (!text) {
        return "error " + std::to_string(code);
    }
    return std::move(*text);
}

Failure os_failure(int code)
{
    return Failure{FailureKind::os_error, code, os_error_text(code)};
}

Failure last_os_failure()
{
    return os_failure(last_os_error());
}

} // namespace inventario
