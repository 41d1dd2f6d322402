#include <cerrno>
#include <cstdlib>

#include "e2e_platform.h"

namespace inventario::e2e {

void set_environment_variable(const std::string& name, const std::optional<std::string>& value)
{
    if (value) {
        setenv(name.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
}

int connection_refused_code()
{
    return ECONNREFUSED;
}

int folder_read_error_code()
{
    return EISDIR;
}

bool posix_process_options()
{
    return true;
}

} // namespace inventario::e2e
