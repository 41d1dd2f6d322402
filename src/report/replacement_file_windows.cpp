#include "report/replacement_file.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "base/os_error.h"

namespace inventario {

struct ReplacementFile::Platform {
    HANDLE file = INVALID_HANDLE_VALUE; // INVALID_HANDLE_VALUE once committed
    ~Platform()
    {
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
        }
    }
};

// The constructors are here, where Platform is complete.
ReplacementFile::ReplacementFile(std::filesystem::path destination, std::filesystem::path temporary,
                                 std::unique_ptr<Platform> platform)
    : destination_{std::move(destination)}, temporary_{std::move(temporary)}, platform_{std::move(
                                                                                  platform)}
{
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept = default;

ReplacementFile::~ReplacementFile()
{
    if (platform_ && platform_->file != INVALID_HANDLE_VALUE) {
        CloseHandle(std::exchange(platform_->file, INVALID_HANDLE_VALUE));
        DeleteFileW(temporary_.c_str());
    }
}

std::expected<ReplacementFile, Failure>
ReplacementFile::create(const std::filesystem::path& destination)
{
    for (unsigned n = 0;; ++n) {
        std::filesystem::path temporary = temporary_path_for(destination, n);
        const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            auto platform = std::make_unique<Platform>();
            platform->file = file;
            return ReplacementFile{destination, std::move(temporary), std::move(platform)};
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS || n + 1 == k_temporary_attempts) {
            return std::unexpected(os_failure(static_cast<int>(error)));
        }
    }
}

std::expected<void, Failure> ReplacementFile::write(std::string_view bytes)
{
    while (!bytes.empty()) {
        // WriteFile takes at most a DWORD at once.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(platform_->file, bytes.data(), chunk, &written, nullptr)) {
            return std::unexpected(last_os_failure());
        }
        bytes.remove_prefix(written);
    }
    return {};
}

std::expected<void, Failure> ReplacementFile::commit()
{
    const HANDLE file = std::exchange(platform_->file, INVALID_HANDLE_VALUE);
    const auto failed = [this](HANDLE open_file) {
        const Failure failure = last_os_failure();
        if (open_file != INVALID_HANDLE_VALUE) {
            CloseHandle(open_file);
        }
        DeleteFileW(temporary_.c_str());
        return std::unexpected(failure);
    };
    if (!FlushFileBuffers(file)) {
        return failed(file);
    }
    if (!CloseHandle(file)) {
        return failed(INVALID_HANDLE_VALUE);
    }
    if (!MoveFileExW(temporary_.c_str(), destination_.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return failed(INVALID_HANDLE_VALUE);
    }
    return {};
}

} // namespace inventario
