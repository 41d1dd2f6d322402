#include "app/console.h"

#include <windows.h>

#include <cstddef>
#include <string>

#include "base/files.h"
#include "base/os_error.h"
#include "base/standard_stream.h"
#include "base/text.h"

namespace inventario {

namespace {

constexpr DWORD k_console_read_chunk = 4 * 1024; // UTF-16 units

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
    bool input_is_console = is_console(input);
    StandardStreamWriter output{StandardStream::output};
    StandardStreamWriter error{StandardStream::error};
    std::u16string wide;         // conversion buffer of console reads
    char16_t held_surrogate = 0; // a high surrogate whose pair comes with the next console read
};

Console::Console() : platform_(std::make_unique<Platform>()) {}

Console::~Console() = default;

std::expected<void, Failure> Console::write_bytes(OutputStream stream, std::string_view bytes)
{
    return (stream == OutputStream::standard_output ? platform_->output : platform_->error)
        .write(bytes);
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
    if (!ReadFile(p.input, pending_.data() + old_size, static_cast<DWORD>(k_read_chunk), &count,
                  nullptr)) {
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
