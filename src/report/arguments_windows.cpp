#include "report/arguments.h"

#include <windows.h>

#include <shellapi.h>

#include <string_view>

#include "base/text.h"

namespace inventario {

std::vector<std::string> program_arguments(int, char**)
{
    // argv holds the arguments in the ANSI code page, which loses every character outside it.
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return arguments;
    }
    for (int i = 1; i < count; ++i) {
        const std::wstring_view argument{wide[i]};
        arguments.push_back(from_utf16(std::u16string_view{
            reinterpret_cast<const char16_t*>(argument.data()), argument.size()}));
    }
    LocalFree(wide);
    return arguments;
}

} // namespace inventario
