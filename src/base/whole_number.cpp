/*
 * Parses decimal text into 64-bit integers and accepts no character other than the digits and one
 * leading sign. parse_digits builds an unsigned magnitude and refuses it once it would pass a
 * limit. parse_whole_number takes the sign off and sets the limit to the int64 maximum, or one
 * more for a negative number.
 */
#include "base/whole_number.h"

#include <cstdint>
#include <limits>

namespace inventario {

namespace {

// The value of ASCII digits, none if there are none or it is above limit.
std::optional<std::uint64_t> parse_digits(std::string_view text, std::uint64_t limit)
{
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Checked before multiplying so nothing wraps: with limit 9223372036854775807, value
        // 922337203685477580 and digit 8, (limit-8)/10 is 922337203685477579, so the text is
        // refused.
        if (value > (limit - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

std::optional<std::int64_t> parse_whole_number(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // The magnitude is gathered unsigned so that -9223372036854775808 fits.
    const std::uint64_t limit =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    const auto magnitude = parse_digits(text, limit);
    if (!magnitude) {
        return std::nullopt;
    }
    if (!negative || *magnitude == 0) {
        return static_cast<std::int64_t>(*magnitude);
    }
    // Negating the magnitude 2^63 directly would overflow; subtracting one first keeps it in
    // range.
    return -static_cast<std::int64_t>(*magnitude - 1) - 1;
}

std::optional<std::uint64_t> parse_unsigned_number(std::string_view text)
{
    return parse_digits(text, std::numeric_limits<std::uint64_t>::max());
}

} // namespace inventario
