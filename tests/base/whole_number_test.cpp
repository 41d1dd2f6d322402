#include "base/whole_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace inventario {
namespace {

constexpr std::int64_t k_min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t k_max = std::numeric_limits<std::int64_t>::max();

TEST(ParseWholeNumber, AcceptsOnlySignAndAsciiDigitsInRange)
{
    const struct {
        std::string text;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"0", 0},
        {"-0", 0},
        {"+0", 0},
        {"007", 7},
        {"+1024", 1024},
        {"-5", -5},
        {"500107862016", 500107862016},
        {"9223372036854775807", k_max},
        {"-9223372036854775808", k_min},
        {"00009223372036854775807", k_max},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"18446744073709551616", std::nullopt}, // 2^64 would wrap to 0
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"--1", std::nullopt},
        {"1-", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1 024", std::nullopt},
        {"1,024", std::nullopt},
        {"12.5", std::nullopt},
        {"0x10", std::nullopt},
        {"1e9", std::nullopt},
        {"abc", std::nullopt},
        {"\xD9\xA1", std::nullopt},     // ARABIC-INDIC DIGIT ONE
        {"\xEF\xBC\x91", std::nullopt}, // FULLWIDTH DIGIT ONE
        {std::string("1\0"
                     "2",
                     3),
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(parse_whole_number(c.text), c.value);
    }
}

TEST(ParseUnsignedNumber, AcceptsOnlyAsciiDigitsInTheUnsignedRange)
{
    const struct {
        std::string text;
        std::optional<std::uint64_t> value;
    } cases[] = {
        {"0", 0},
        {"007", 7},
        {"4294967295", 4294967295u},
        {"9223372036854775808", 9223372036854775808u}, // past the signed range
        {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
        {"18446744073709551616", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+1", std::nullopt},
        {"-0", std::nullopt},
        {"-1", std::nullopt},
        {" 1", std::nullopt},
        {"1\n", std::nullopt},
        {"0x10", std::nullopt},
        {"\xEF\xBC\x91", std::nullopt}, // FULLWIDTH DIGIT ONE
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(parse_unsigned_number(c.text), c.value);
    }
}

} // namespace
} // namespace inventario
