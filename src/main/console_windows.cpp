#include "main/console.h"

#include <windows.h>

#include <cstddef>
#include <string>

#include "inventory/os_error.h"
#include "inventory/text.h"

namespace inventario {

namespace {

constexpr DWORD k_read_chunk = 64 * 1024;
constexpr DWORD k_console_read_chunk = 4 * 1024; // UTF-16 units

Failure last_os_failure()
{
    const int code = last_os_error();
    return Failure{FailureKind::os_error, code, os_error_text(code)};
}

// A standard handle, or none when the process was started without it.
HANDLE standard_handle(DWORD which)
{
    const HANDLE handle = GetStdHandle(which);
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

bool is_console(HANDLE handle)
{
    DWORD mode = 0;
    return handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

} // namespace

// The standard handles belong to the process, not to the console object, and stay open.
struct Console::Platform {
    HANDLE input = standard_handle(STD_INPUT_HANDLE);
    HANDLE output = standard_handle(STD_OUTPUT_HANDLE);
    HANDLE error = standard_handle(STD_ERROR_HANDLE);
    bool input_is_console = is_console(input);
    bool output_is_console = is_console(output);
    bool error_is_console = is_console(error);
    std::u16string wide;         // conversion buffer
    char16_t held_surrogate = 0; // a high surrogate whose pair comes with the next console read
};

Console::Console() : platform_(std::make_unique<Platform>()) {}

Console::~Console() = default;

std::expected<void, Failure> Console::write_bytes(OutputStream stream, std::string_view bytes)
{
    Platform& p = *platform_;
    const bool to_output = stream == OutputStream::standard_output;
    const HANDLE handle = to_output ? p.output : p.error;
    if (handle == nullptr) {
        return {}; // no such stream: its text is dropped
    }
    if (to_output ? p.output_is_console : p.error_is_console) {
        // The console shows UTF-16 text whatever its code page; bytes would go through it.
        p.wide = to_utf16(bytes);
        std::u16string_view rest = p.wide;
        while (!rest.empty()) {
            DWORD written = 0;
            if (!WriteConsoleW(handle, rest.data(), static_cast<DWORD>(rest.size()), &written,
                               nullptr)) {
                return std::unexpected(last_os_failure());
            }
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

std::expected<bool, Failure> Console::read_chunk()
{
    Platform& p = *platform_;
    if (p.input == nullptr) {
        return false; // no standard input: read as ended
    }
    if (p.input_is_console) {
        p.wide.assign(k_console_read_chunk + 1, u'\0');
        std::size_t start = 0;
        if (p.held_surrogate != 0) {
            p.wide[0] = p.held_surrogate;
            p.held_surrogate = 0;
            start = 1;
        }
        DWORD count = 0;
        if (!ReadConsoleW(p.input, p.wide.data() + start, k_console_read_chunk, &count, nullptr)) {
            return std::unexpected(last_os_failure());
        }
        if (count == 0) {
            return false;
        }
        p.wide.resize(start + count);
        const char16_t last = p.wide.back();
        if (last >= 0xD800 && last <= 0xDBFF) {
            p.held_surrogate = last;
            p.wide.pop_back();
        }
        pending_ += from_utf16(p.wide);
        return true;
    }
    const std::size_t old_size = pending_.size();
    pending_.resize(old_size + k_read_chunk);
    DWORD count = 0;
    if (!ReadFile(p.input, pending_.data() + old_size, k_read_chunk, &count, nullptr)) {
        const DWORD code = GetLastError();
        pending_.resize(old_size);
        // A pipe whose writer has gone has ended, as a file does.
        if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) {
            return false;
        }
        SetLastError(code);
        return std::unexpected(last_os_failure());
    }
    pending_.resize(old_size + count);
    return count > 0;
}

} // namespace inventario
