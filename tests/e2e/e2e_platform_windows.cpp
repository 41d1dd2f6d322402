#include <windows.h>
#include <winsock2.h>

#include "base/text.h"
#include "e2e_platform.h"

namespace inventario::e2e {

void set_environment_variable(const std::string& name, const std::optional<std::string>& value)
{
    const std::u16string wide_name = to_utf16(name);
    const std::u16string wide_value = value ? to_utf16(*value) : std::u16string();
    SetEnvironmentVariableW(reinterpret_cast<const wchar_t*>(wide_name.c_str()),
                            value ? reinterpret_cast<const wchar_t*>(wide_value.c_str()) : nullptr);
}

int connection_refused_code()
{
    return WSAECONNREFUSED;
}

int folder_read_error_code()
{
    return ERROR_ACCESS_DENIED;
}

bool posix_process_options()
{
    return false;
}

} // namespace inventario::e2e
