#include "report/packed_column.h"

namespace inventario {

void append_packed(std::string& out, std::int64_t difference)
{
    // Folded so that small differences of either sign are small numbers. The page reads a folded
    // number exactly up to 2^53, that is differences within +-2^52: dates, counts and indexes are
    // far inside it (byte counts go as values, not packed).
    std::uint64_t folded = (static_cast<std::uint64_t>(difference) << 1) ^
                           static_cast<std::uint64_t>(difference >> 63);
    while (folded >= 32) {
        out += k_packed_digits[32 + (folded & 31)];
        folded >>= 5;
    }
    out += k_packed_digits[folded];
}

} // namespace inventario
