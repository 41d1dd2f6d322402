#include <cstring>

#include "system_message.h"

namespace inventario::testing {

std::string system_message(int code)
{
    // The tests run on one thread, so the plain call is safe here.
    return std::strerror(code);
}

} // namespace inventario::testing
