/*
 * POSIX has no ANSI code page, so no bytes are converted and file names keep their bytes.
 */
#include "base/ansi_code_page.h"

namespace inventario {

std::optional<std::string> from_ansi_code_page(std::string_view)
{
    return std::nullopt;
}

std::filesystem::path narrow_file_name(std::string_view name)
{
    return std::filesystem::path(std::string(name));
}

} // namespace inventario
