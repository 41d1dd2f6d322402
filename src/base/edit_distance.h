#pragma once

#include <cstddef>
#include <string_view>

namespace inventario {

// The number of single-byte insertions, deletions, substitutions and swaps of neighbours that turn
// a into b, no byte edited twice (the optimal string alignment distance). Its time is the product
// of the lengths: for short texts such as keys.
std::size_t edit_distance(std::string_view a, std::string_view b);

} // namespace inventario
