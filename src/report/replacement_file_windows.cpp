#include "report/replacement_file.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "base/os_error.h"
#include "base/unique_handle_windows.h"

namespace inventario {

namespace {

// Marks the open file to be deleted, or not, when its last handle closes.
bool set_delete_on_close(HANDLE file, bool delete_it)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = delete_it ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

} // namespace

struct ReplacementFile::Platform {
    // Deletion pending while open: however the process ends, the system removes the file
    // with its handle, named or not.
    HANDLE file = INVALID_HANDLE_VALUE;
    ~Platform()
    {
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
        }
    }
};

void ReplacementFile::PlatformDeleter::operator()(Platform* platform) const
{
    delete platform;
}

std::expected<ReplacementFile, Failure>
ReplacementFile::create(const std::filesystem::path& destination, std::uint64_t max_bytes)
{
    PlatformPtr platform{new Platform{}};
    const auto temporary = take_temporary_name(
        destination,
        [&platform](const std::filesystem::path& name) -> std::expected<void, Failure> {
            // Shared with no one: no other process opens it, renames it or deletes it meanwhile.
            const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE) {
                return std::unexpected(last_os_failure());
            }
            platform->file = file;
            return {};
        });
    if (!temporary) {
        return std::unexpected(temporary.error());
    }
    if (!set_delete_on_close(platform->file, true)) {
        const Failure failure = last_os_failure();
        DeleteFileW(temporary->c_str());
        return std::unexpected(failure);
    }
    return ReplacementFile{destination, max_bytes, std::move(platform)};
}

std::expected<void, Failure> ReplacementFile::write(std::string_view bytes)
{
    if (bytes.size() > max_bytes_ - written_) {
        return std::unexpected(too_large_failure(max_bytes_));
    }
    written_ += bytes.size();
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

std::expected<void, Failure> ReplacementFile::prepare()
{
    const HANDLE file = platform_->file;
    if (file == INVALID_HANDLE_VALUE) {
        return std::unexpected(Failure{FailureKind::invalid_data, 0, "the file is closed"});
    }
    if (!FlushFileBuffers(file)) {
        const Failure failure = last_os_failure();
        CloseHandle(std::exchange(platform_->file, INVALID_HANDLE_VALUE));
        return std::unexpected(failure);
    }
    return {};
}

// The file is still pending deletion until its rename, whatever ends the process.
void ReplacementFile::keep_on_interruption() {}

std::expected<void, Failure> ReplacementFile::install()
{
    const HANDLE file = platform_->file;
    if (file == INVALID_HANDLE_VALUE) {
        return std::unexpected(Failure{FailureKind::invalid_data, 0, "the file is closed"});
    }
    const auto failed = [this, file]() {
        const Failure failure = last_os_failure();
        set_delete_on_close(file, true);
        CloseHandle(std::exchange(platform_->file, INVALID_HANDLE_VALUE));
        return std::unexpected(failure);
    };
    // Renamed through the handle: whatever names come and go in the folder, the file put in
    // the destination's place is this one; a link there is replaced, not followed.
    const std::wstring target = std::filesystem::absolute(destination_).native();
    std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, target.c_str(), target.size() * sizeof(wchar_t));
    if (!set_delete_on_close(file, false)) {
        return failed();
    }
    if (!SetFileInformationByHandle(file, FileRenameInfo, rename,
                                    static_cast<DWORD>(buffer.size()))) {
        return failed();
    }
    if (!CloseHandle(std::exchange(platform_->file, INVALID_HANDLE_VALUE))) {
        return std::unexpected(last_os_failure());
    }
    return {};
}

std::expected<DestinationKind, Failure> destination_kind(const std::filesystem::path& destination)
{
    // Opened for its attributes only, the link itself rather than what it points to; a device
    // name (NUL, CON, COM1) opens as the device.
    const unique_handle found{
        CreateFileW(destination.c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
    if (!found) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) {
            return DestinationKind::absent;
        }
        return std::unexpected(os_failure(static_cast<int>(error)));
    }
    if (GetFileType(found.get()) != FILE_TYPE_DISK) {
        return DestinationKind::other;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(found.get(), &information)) {
        return std::unexpected(last_os_failure());
    }
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        return DestinationKind::symbolic_link;
    }
    return information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? DestinationKind::other
                                                                   : DestinationKind::regular;
}

bool name_was_taken(const Failure& failure)
{
    return failure.kind == FailureKind::os_error && failure.code == ERROR_FILE_EXISTS;
}

bool same_file_name(const std::filesystem::path& a, const std::filesystem::path& b)
{
    // As NTFS compares names: ordinal, by the system's upper-case table.
    const std::wstring& first = a.native();
    const std::wstring& second = b.native();
    return CompareStringOrdinal(first.c_str(), static_cast<int>(first.size()), second.c_str(),
                                static_cast<int>(second.size()), TRUE) == CSTR_EQUAL;
}

} // namespace inventario
