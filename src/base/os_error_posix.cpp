#include "base/os_error.h"

#include <cerrno>
#include <cstring>

namespace inventario {

namespace {

// glibc's strerror_r returns the text; the POSIX one fills the buffer and returns a status.
// Overloading on the return type takes whichever the C library declares.
[[maybe_unused]] const char* strerror_result(const char* text, const char*)
{
    return text;
}
[[maybe_unused]] const char* strerror_result(int status, const char* buffer)
{
    return status == 0 ? buffer : nullptr;
}

} // namespace

std::optional<std::string> system_error_text(int code)
{
    char buffer[256] = {};
    const char* text = strerror_result(strerror_r(code, buffer, sizeof buffer), buffer);
    if (text == nullptr || *text == '\0') {
        return std::nullopt;
    }
    return text;
}

int last_os_error()
{
    return errno;
}

} // namespace inventario
