/*
 * Writes to the process's standard handles. A console handle gets the text converted to UTF-16
 * through WriteConsoleW, and any other handle gets the bytes through WriteFile; both paths loop
 * until every unit or byte is taken. is_console uses the same GetConsoleMode test.
 */
#include "base/standard_stream.h"

#include <windows.h>

#include "base/os_error.h"
#include "base/text.h"

namespace inventario {

std::expected<void, Failure> StandardStreamWriter::write(std::string_view bytes)
{
    const HANDLE handle =
        GetStdHandle(stream_ == StandardStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return {}; // no such stream: its text is dropped
    }
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a console handle, and that is what chooses between the two
    // paths.
    if (GetConsoleMode(handle, &mode)) {
        // The console shows UTF-16 text whatever its code page; bytes would go through it.
        wide_ = to_utf16(bytes);
        std::u16string_view rest = wide_;
        while (!rest.empty()) {
            DWORD written = 0;
            if (!WriteConsoleW(handle, rest.data(), static_cast<DWORD>(rest.size()), &written,
                               nullptr)) {
                return std::unexpected(last_os_failure());
            }
            // written counts UTF-16 units, and a call may take fewer than it was offered; the rest
            // goes out in the next round.
            rest.remove_prefix(written);
        }
        return {};
    }
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
            return std::unexpected(last_os_failure());
        }
        bytes.remove_prefix(written);
    }
    return {};
}

bool StandardStreamWriter::is_console() const
{
    const HANDLE handle =
        GetStdHandle(stream_ == StandardStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

} // namespace inventario
