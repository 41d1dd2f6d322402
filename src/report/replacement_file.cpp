#include "report/replacement_file.h"

#include <string>

namespace inventario {

std::filesystem::path temporary_path_for(const std::filesystem::path& destination, unsigned n)
{
    std::filesystem::path temporary = destination;
    temporary += ".parcial-" + std::to_string(n);
    return temporary;
}

} // namespace inventario
