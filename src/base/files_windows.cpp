/*
 * Windows versions of the file readers and of the executable's folder. CreateFileW opens the path
 * and ReadFile fills chunks until it returns zero bytes. read_regular_file rejects handles that
 * are not disk files, then gives the GetFileSizeEx size and read_some to read_bounded. Each
 * failure carries GetLastError through last_os_failure.
 */
#include "base/files.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "base/bounded_read.h"
#include "base/os_error.h"
#include "base/unique_handle_windows.h"

namespace inventario {
namespace {

std::expected<std::size_t, Failure> read_some(HANDLE file, std::span<char> buffer)
{
    // One ReadFile takes a DWORD count; a larger buffer is filled by the reads after it.
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
    DWORD got = 0;
    if (!ReadFile(file, buffer.data(), wanted, &got, nullptr)) {
        return std::unexpected(last_os_failure());
    }
    // got may be less than wanted; 0 means end of file.
    return got;
}

} // namespace

std::expected<std::string, Failure> read_whole_file(const std::filesystem::path& path)
{
    const unique_handle file{CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!file) {
        return std::unexpected(last_os_failure());
    }
    std::string text;
    std::array<char, 16 * 1024> chunk;
    DWORD got = 0;
    bool ok = true;
    // The loop stops at a failed call or at a read of zero bytes, which is end of file; ok tells
    // which of the two it was.
    while ((ok = ReadFile(file.get(), chunk.data(), chunk.size(), &got, nullptr)) && got > 0) {
        text.append(chunk.data(), got);
    }
    if (!ok) {
        return std::unexpected(last_os_failure());
    }
    return text;
}

std::expected<std::string, Failure> read_regular_file(const std::filesystem::path& path,
                                                      std::size_t max_bytes)
{
    // A folder cannot be opened this way (access denied), a pipe's or device's name can; the
    // server of a pipe may not act as this user.
    const unique_handle file{
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | SECURITY_SQOS_PRESENT | SECURITY_ANONYMOUS, nullptr)};
    if (!file) {
        return std::unexpected(last_os_failure());
    }
    // Pipes report FILE_TYPE_PIPE, and consoles and other devices report FILE_TYPE_CHAR, so only
    // files on disk get through.
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        return std::unexpected(Failure{FailureKind::invalid_data, 0, "is not a regular file"});
    }
    LARGE_INTEGER file_size{};
    if (!GetFileSizeEx(file.get(), &file_size)) {
        return std::unexpected(last_os_failure());
    }
    return read_bounded([&file](std::span<char> buffer) { return read_some(file.get(), buffer); },
                        static_cast<std::uintmax_t>(file_size.QuadPart), max_bytes);
}

bool is_missing_file(const Failure& failure)
{
    // A missing file gives ERROR_FILE_NOT_FOUND and a missing folder on the way gives
    // ERROR_PATH_NOT_FOUND; both mean absent.
    return failure.kind == FailureKind::os_error &&
           (failure.code == ERROR_FILE_NOT_FOUND || failure.code == ERROR_PATH_NOT_FOUND);
}

std::expected<std::filesystem::path, Failure> own_executable_folder()
{
    // The buffer starts at MAX_PATH (260) units; a longer path is retried with double the room.
    std::wstring file(MAX_PATH, L'\0');
    while (true) {
        const DWORD length =
            GetModuleFileNameW(nullptr, file.data(), static_cast<DWORD>(file.size()));
        if (length == 0) {
            return std::unexpected(last_os_failure());
        }
        // A name that fills the buffer may have been cut short.
        if (length < file.size()) {
            file.resize(length);
            return std::filesystem::path(std::move(file)).parent_path();
        }
        // For example, a 300-unit name fills the 260-unit buffer and returns 260; the 520-unit
        // buffer then returns 300, which is kept.
        file.resize(file.size() * 2);
    }
}

} // namespace inventario
