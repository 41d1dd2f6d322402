#pragma once

#include <cstdio>
#include <cstdlib>

namespace inventario_fuzz {

// Aborts with the property's text when it does not hold, so that libFuzzer keeps the input.
inline void require(bool holds, const char* property)
{
    if (!holds) {
        std::fprintf(stderr, "property does not hold: %s\n", property);
        std::abort();
    }
}

} // namespace inventario_fuzz
