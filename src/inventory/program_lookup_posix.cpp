/*
 * Supplies the POSIX side of the lookup. PATH is cut at colons, the only place is the executable's
 * own folder, and names are used unchanged. A file counts as runnable when it is a regular file
 * the caller may execute.
 */
#include "inventory/program_lookup.h"

#include <sys/stat.h>
#include <unistd.h>

#include "base/environment.h"
#include "base/files.h"

namespace inventario {

std::vector<std::filesystem::path> split_search_path(NativeStringView value)
{
    std::vector<std::filesystem::path> folders;
    while (true) {
        const std::size_t colon = value.find(':');
        // With no colon left, colon is npos and substr takes the rest; "/bin::x" yields "/bin", ""
        // and "x", and only "/bin" is kept.
        const NativeStringView entry = value.substr(0, colon);
        // An empty or relative entry would name the current directory or a folder under it, which
        // the lookup never searches.
        if (entry.starts_with('/')) {
            folders.emplace_back(entry);
        }
        if (colon == NativeStringView::npos) {
            return folders;
        }
        value.remove_prefix(colon + 1);
    }
}

std::vector<std::filesystem::path> program_search_folders()
{
    std::expected<std::filesystem::path, Failure> places[] = {own_executable_folder()};
    return search_folders(places, native_environment_variable("PATH").value_or(""));
}

std::filesystem::path program_file_name(std::string_view name)
{
    return name;
}

bool is_runnable_file(const std::filesystem::path& file)
{
    struct stat info;
    // Directories also pass access with X_OK, so S_ISREG is what rules them out.
    return ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(file.c_str(), X_OK) == 0;
}

} // namespace inventario
