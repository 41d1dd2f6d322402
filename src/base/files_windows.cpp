#include "base/files.h"

#include <windows.h>

#include <array>

#include "base/os_error.h"
#include "base/unique_handle_windows.h"

namespace inventario {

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
    while ((ok = ReadFile(file.get(), chunk.data(), chunk.size(), &got, nullptr)) && got > 0) {
        text.append(chunk.data(), got);
    }
    if (!ok) {
        return std::unexpected(last_os_failure());
    }
    return text;
}

bool is_missing_file(const Failure& failure)
{
    return failure.kind == FailureKind::os_error &&
           (failure.code == ERROR_FILE_NOT_FOUND || failure.code == ERROR_PATH_NOT_FOUND);
}

std::expected<std::filesystem::path, Failure> own_executable_folder()
{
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
        file.resize(file.size() * 2);
    }
}

} // namespace inventario
