/*
 * Reads an environment variable through the wide-character API and returns it as UTF-8, keeping an
 * absent variable (nullopt) apart from an empty one. The wide reader grows its buffer until the
 * value fits, and the narrow one converts the result with from_utf16.
 */
#include "base/environment.h"

#include <windows.h>

#include "base/text.h"

namespace inventario {

// The wide-character environment, so that a value outside the ANSI code page arrives whole.
std::optional<std::wstring> native_environment_variable(std::string_view name)
{
    const std::u16string wide_name = to_utf16(name);
    const auto* lpname = reinterpret_cast<const wchar_t*>(wide_name.c_str());
    std::wstring value(256, L'\0');
    while (true) {
        // An empty value also makes the call return 0, but it leaves the last error as it is set
        // here, which tells it apart from an absent variable.
        SetLastError(ERROR_SUCCESS);
        const DWORD length =
            GetEnvironmentVariableW(lpname, value.data(), static_cast<DWORD>(value.size()));
        if (length == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
                return std::nullopt;
            }
            return std::wstring();
        }
        if (length < value.size()) {
            value.resize(length);
            return value;
        }
        // A 300-unit value first returns 301; after the resize, the next round returns 300, which
        // is below 301.
        value.resize(length); // length is the size needed, terminator included
    }
}

std::optional<std::string> environment_variable(std::string_view name)
{
    const std::optional<std::wstring> value = native_environment_variable(name);
    if (!value) {
        return std::nullopt;
    }
    return from_utf16(
        std::u16string_view(reinterpret_cast<const char16_t*>(value->data()), value->size()));
}

} // namespace inventario
