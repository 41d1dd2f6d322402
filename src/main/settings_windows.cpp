/*
 * Windows forms of read_whole_file and environment_variable. The file is opened only if it exists,
 * shared with other readers, and read in 16 KiB chunks until ReadFile reports zero bytes. A
 * missing file or folder becomes not_found. Variables are read as UTF-16 and converted to UTF-8,
 * with the buffer growing until the value fits.
 */
#include "main/settings.h"

#include <windows.h>

#include <array>
#include <memory>

#include "inventory/os_error.h"
#include "inventory/text.h"

namespace inventario {

namespace {

Failure last_os_failure()
{
    const int code = last_os_error();
    // A missing folder is treated like a missing file: nothing to read, code 0.
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
        return Failure{FailureKind::not_found, 0, "file not found"};
    }
    return Failure{FailureKind::os_error, code, os_error_text(code)};
}

} // namespace

std::expected<std::string, Failure> read_whole_file(const std::filesystem::path& path)
{
    const HANDLE opened = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        return std::unexpected(last_os_failure());
    }
    // From here on, the handle is closed on every return.
    const std::unique_ptr<void, decltype(&CloseHandle)> file{opened, &CloseHandle};
    std::string text;
    std::array<char, 16 * 1024> chunk;
    DWORD got = 0;
    bool ok = true;
    // A successful ReadFile that reads 0 bytes is the end of the file.
    while ((ok = ReadFile(file.get(), chunk.data(), chunk.size(), &got, nullptr)) && got > 0) {
        text.append(chunk.data(), got);
    }
    if (!ok) {
        return std::unexpected(last_os_failure());
    }
    return text;
}

// The wide-character environment, so that a value outside the ANSI code page arrives whole.
std::optional<std::string> environment_variable(std::string_view name)
{
    const std::u16string wide_name = to_utf16(name);
    const auto* lpname = reinterpret_cast<const wchar_t*>(wide_name.c_str());
    std::u16string value(256, u'\0');
    while (true) {
        // Cleared so that a zero length can be told apart: ERROR_ENVVAR_NOT_FOUND means unset, and
        // any other zero result gives empty text.
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetEnvironmentVariableW(
            lpname, reinterpret_cast<wchar_t*>(value.data()), static_cast<DWORD>(value.size()));
        if (length == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
                return std::nullopt;
            }
            return std::string();
        }
        // A value that fits returns its length without the terminator. For example, 5 characters
        // in the 256-unit buffer returns 5. A 300-character value returns 301, so the buffer grows
        // to 301 and the next call returns 300.
        if (length < value.size()) {
            value.resize(length);
            return from_utf16(value);
        }
        value.resize(length); // length is the size needed, terminator included
    }
}

} // namespace inventario
