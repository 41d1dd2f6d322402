#include "wmic_provider/console.h"

#include <windows.h>

#include "wmic_provider/wide.h"

namespace wmic_provider {

namespace {

bool write_all(DWORD which, std::string_view text)
{
    const HANDLE handle = ::GetStdHandle(which);
    // A process started without the stream has nowhere to write; that is no failure.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return true;
    }
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) {
        // A console shows UTF-16 whatever its code page; bytes would be read in that code page.
        const std::wstring wide = wide_from_utf8(text);
        std::wstring_view rest = wide;
        while (!rest.empty()) {
            DWORD written = 0;
            if (!::WriteConsoleW(handle, rest.data(), static_cast<DWORD>(rest.size()), &written,
                                 nullptr)) {
                return false;
            }
            rest.remove_prefix(written);
        }
        return true;
    }
    while (!text.empty()) {
        DWORD written = 0;
        if (!::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
            return false;
        }
        text.remove_prefix(written);
    }
    return true;
}

} // namespace

bool write_standard_output(std::string_view text)
{
    return write_all(STD_OUTPUT_HANDLE, text);
}

bool write_standard_error(std::string_view text)
{
    return write_all(STD_ERROR_HANDLE, text);
}

} // namespace wmic_provider
