/*
 * Gets Windows' message text for an error code with FormatMessageW, which allocates the buffer
 * itself. The text is freed through LocalFree and converted from UTF-16 to UTF-8.
 */
#include "base/os_error.h"

#include <windows.h>

#include <memory>

#include "base/text.h"

namespace inventario {

namespace {

struct LocalFreeDeleter {
    void operator()(wchar_t* text) const { LocalFree(text); }
};

} // namespace

std::optional<std::string> system_error_text(int code)
{
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the function writes a pointer to its LocalAlloc'd buffer into buffer,
    // hence the address cast. IGNORE_INSERTS leaves %1-style placeholders as they are.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr) {
        return std::nullopt;
    }
    const std::unique_ptr<wchar_t, LocalFreeDeleter> owner{buffer};
    std::u16string_view text{reinterpret_cast<const char16_t*>(buffer), length};
    // FormatMessageW ends the message with a line break of its own; the message keeps its period.
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r')) {
        text.remove_suffix(1);
    }
    return from_utf16(text);
}

int last_os_error()
{
    return static_cast<int>(GetLastError());
}

} // namespace inventario
