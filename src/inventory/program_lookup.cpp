#include "inventory/process.h"
#include "inventory/program_lookup.h"

namespace inventario {

std::expected<std::filesystem::path, Failure> find_program(std::string_view name)
{
    const auto folders = program_search_folders();
    if (!folders) {
        return std::unexpected(folders.error());
    }
    return find_program_in(name, *folders);
}

} // namespace inventario
