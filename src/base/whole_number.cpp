#include "base/whole_number.h"

#include <cstdint>
#include <limits>

namespace inventario {

std::optional<std::int64_t> parse_whole_number(std::string_view text)
{
    std::size_t pos = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        pos = 1;
    }
    if (pos == text.size()) {
        return std::nullopt;
    }
    // The magnitude is gathered unsigned so that -9223372036854775808 fits.
    const std::uint64_t limit =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    std::uint64_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (magnitude > (limit - digit) / 10) {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (!negative || magnitude == 0) {
        return static_cast<std::int64_t>(magnitude);
    }
    return -static_cast<std::int64_t>(magnitude - 1) - 1;
}

} // namespace inventario
