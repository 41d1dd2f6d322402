// parse_whole_number over arbitrary text against a plain model of its syntax (optional sign,
// ASCII digits, signed 64-bit range); accepted numbers round-trip through std::to_string.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "base/whole_number.h"
#include "inventory/capacity.h"
#include "require.h"

using inventario_fuzz::require;

namespace {

// The value in 128 bits, digits past any 64-bit magnitude capped so the product cannot overflow.
std::optional<std::int64_t> model(std::string_view text)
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
    constexpr __int128 cap = static_cast<__int128>(1) << 70;
    __int128 magnitude = 0;
    for (; pos < text.size(); ++pos) {
        if (text[pos] < '0' || text[pos] > '9') {
            return std::nullopt;
        }
        magnitude = std::min<__int128>(magnitude * 10 + (text[pos] - '0'), cap);
    }
    const __int128 value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<std::int64_t>::min() ||
        value > std::numeric_limits<std::int64_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(value);
}

// The text as std::to_string writes the same number: no "+", no leading zeros, no "-0".
std::string canonical(std::string_view text)
{
    std::string sign;
    if (text[0] == '+' || text[0] == '-') {
        sign = text[0] == '-' ? "-" : "";
        text.remove_prefix(1);
    }
    const std::size_t first = text.find_first_not_of('0');
    if (first == std::string_view::npos) {
        return "0";
    }
    return sign + std::string{text.substr(first)};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int64_t> number = inventario::parse_whole_number(text);
    require(number == model(text), "parse_whole_number agrees with the model");
    if (!number) {
        return 0;
    }
    const std::string written = std::to_string(*number);
    require(written == canonical(text), "std::to_string gives the text back without decoration");
    require(inventario::parse_whole_number(written) == number, "the written number parses back");

    const std::string figure = inventario::format_capacity(*number);
    const std::size_t space = figure.find(' ');
    require(space != std::string::npos, "a figure has a number and a unit");
    require(inventario::parse_whole_number(std::string_view{figure}.substr(0, space)).has_value(),
            "a figure's number is a whole number");
    return 0;
}
