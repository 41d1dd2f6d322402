/*
 * Joins the places a platform can name with the absolute PATH folders, then returns the first
 * folder's file that the platform would run. The platform files supply the folder list, the file
 * name and the run check.
 */
#include "inventory/program_lookup.h"

#include <utility>

namespace inventario {

std::vector<std::filesystem::path>
search_folders(std::span<std::expected<std::filesystem::path, Failure>> places,
               NativeStringView path_value)
{
    std::vector<std::filesystem::path> folders;
    for (auto& place : places) {
        // A place the system cannot name holds no program; the lookup goes on to the next.
        if (place) {
            folders.push_back(std::move(*place));
        }
    }
    // PATH folders come after every named place, so a copy in the program's own folder wins over
    // one on PATH.
    for (auto& folder : split_search_path(path_value)) {
        folders.push_back(std::move(folder));
    }
    return folders;
}

std::expected<std::filesystem::path, Failure>
find_program_in(std::string_view name, std::span<const std::filesystem::path> folders)
{
    const std::filesystem::path file_name = program_file_name(name);
    for (const auto& folder : folders) {
        std::filesystem::path candidate = folder / file_name;
        // A folder that does not exist just fails this check, and the loop moves on.
        if (is_runnable_file(candidate)) {
            return candidate;
        }
    }
    return std::unexpected(Failure{FailureKind::not_found, 0, "program not found"});
}

std::expected<std::filesystem::path, Failure> find_program(std::string_view name)
{
    return find_program_in(name, program_search_folders());
}

} // namespace inventario
