#include "main/settings.h"

#include <windows.h>

#include "inventory/text.h"

namespace inventario {

// The wide-character environment, so that a value outside the ANSI code page arrives whole.
std::optional<std::string> environment_variable(std::string_view name)
{
    const std::u16string wide_name = to_utf16(name);
    const auto* lpname = reinterpret_cast<const wchar_t*>(wide_name.c_str());
    std::u16string value(256, u'\0');
    while (true) {
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetEnvironmentVariableW(
            lpname, reinterpret_cast<wchar_t*>(value.data()), static_cast<DWORD>(value.size()));
        if (length == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
                return std::nullopt;
            }
            return std::string();
        }
        if (length < value.size()) {
            value.resize(length);
            return from_utf16(value);
        }
        value.resize(length); // length is the size needed, terminator included
    }
}

} // namespace inventario
