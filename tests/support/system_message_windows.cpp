#include <windows.h>

#include "base/text.h"
#include "system_message.h"

namespace inventario::testing {

std::string system_message(int code)
{
    wchar_t buffer[2048];
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, static_cast<DWORD>(code), 0, buffer, 2048, nullptr);
    if (length >= 2 && buffer[length - 2] == L'\r' && buffer[length - 1] == L'\n') {
        length -= 2;
    }
    return from_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), length));
}

} // namespace inventario::testing
