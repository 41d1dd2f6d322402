#include "inventory/program_lookup.h"

#include <windows.h>

#include <string>
#include <utility>

#include "base/environment.h"
#include "base/files.h"
#include "base/os_error.h"
#include "base/text.h"

namespace inventario {

namespace {

// A folder that a GetSystemDirectoryW-like function reports.
template <typename Get> std::expected<std::filesystem::path, Failure> reported_folder(Get get)
{
    const UINT size = get(nullptr, 0);
    if (size == 0) {
        return std::unexpected(last_os_failure());
    }
    std::wstring folder(size, L'\0');
    const UINT length = get(folder.data(), size);
    if (length == 0 || length >= size) {
        return std::unexpected(last_os_failure());
    }
    folder.resize(length);
    return std::filesystem::path(std::move(folder));
}

bool is_slash(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// A drive letter, a colon and a slash, or two slashes that begin a UNC name.
bool is_absolute_folder(std::wstring_view entry)
{
    const bool drive =
        entry.size() >= 3 &&
        ((entry[0] >= L'A' && entry[0] <= L'Z') || (entry[0] >= L'a' && entry[0] <= L'z')) &&
        entry[1] == L':' && is_slash(entry[2]);
    return drive || (entry.size() >= 2 && is_slash(entry[0]) && is_slash(entry[1]));
}

} // namespace

std::vector<std::filesystem::path> split_search_path(NativeStringView value)
{
    std::vector<std::filesystem::path> folders;
    std::wstring entry;
    const auto finish_entry = [&] {
        // "C:dir" and "\dir" lean on the current directory of a drive or the current drive, and
        // a relative entry on the current directory itself, which the lookup never searches.
        if (is_absolute_folder(entry)) {
            folders.emplace_back(entry);
        }
        entry.clear();
    };
    bool quoted = false;
    for (const wchar_t c : value) {
        if (c == L'"') {
            quoted = !quoted;
        } else if (c == L';' && !quoted) {
            finish_entry();
        } else {
            entry.push_back(c);
        }
    }
    finish_entry();
    return folders;
}

std::vector<std::filesystem::path> program_search_folders()
{
    std::expected<std::filesystem::path, Failure> places[] = {
        own_executable_folder(), reported_folder(GetSystemDirectoryW),
        reported_folder(GetWindowsDirectoryW)};
    return search_folders(places, native_environment_variable("PATH").value_or(L""));
}

std::filesystem::path program_file_name(std::string_view name)
{
    std::u16string file_name = to_utf16(name);
    if (name.find('.') == std::string_view::npos) {
        file_name += u".exe";
    }
    return file_name;
}

bool is_runnable_file(const std::filesystem::path& file)
{
    return GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace inventario
