/*
 * Checks PackedColumn against the cases file it shares with the page's Node test, so both writers
 * agree byte for byte. packed_cases reads that file with plain string searches instead of a JSON
 * parser, and each case feeds its values to a column that writes into a string. A second test
 * checks that every one of the 64 digits is a letter, a decimal digit, '-' or '_'.
 */
#include "report/packed_column.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace inventario {
namespace {

// The cases of packed_columns.json, which the page's Node test reads back: one case a line,
// {"values": [whole numbers], "packed": "letters"}.
struct PackedCase {
    std::string line;
    std::vector<std::int64_t> values;
    std::string packed;
};

std::vector<PackedCase> packed_cases()
{
    std::ifstream file{INVENTARIO_PACKED_CASES};
    std::vector<PackedCase> cases;
    for (std::string line; std::getline(file, line);) {
        // Lines without the values key are skipped, such as the brackets of the surrounding array.
        const std::size_t values = line.find("{\"values\": [");
        if (values == std::string::npos) {
            continue;
        }
        PackedCase c{line, {}, {}};
        const std::size_t end = line.find(']', values);
        // 12 is the length of the values key with its bracket; an empty list yields no numbers,
        // and stoll skips the space after each comma.
        std::istringstream numbers{line.substr(values + 12, end - values - 12)};
        for (std::string number; std::getline(numbers, number, ',');) {
            c.values.push_back(std::stoll(number));
        }
        // 11 is the length of the packed key with its opening quote; the search starts after the
        // values' closing bracket.
        const std::size_t packed = line.find("\"packed\": \"", end) + 11;
        c.packed = line.substr(packed, line.find('"', packed) - packed);
        cases.push_back(std::move(c));
    }
    return cases;
}

TEST(PackedColumn, WritesTheDifferencesInFiveBitGroupsAsTheSharedCasesSay)
{
    const std::vector<PackedCase> cases = packed_cases();
    // An unopened file yields no lines, so requiring at least ten cases keeps a missing file from
    // passing with nothing checked.
    ASSERT_GE(cases.size(), 10u) << INVENTARIO_PACKED_CASES;
    for (const PackedCase& c : cases) {
        SCOPED_TRACE(c.line);
        std::string out;
        PackedColumn column{out};
        for (const std::int64_t value : c.values) {
            column.add(value);
        }
        EXPECT_EQ(out, c.packed);
    }
}

TEST(PackedColumn, EachDigitIsSafeInJsonAndInAScriptBlock)
{
    ASSERT_EQ(k_packed_digits.size(), 64u);
    for (const char c : k_packed_digits) {
        SCOPED_TRACE(c);
        EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_');
    }
}

} // namespace
} // namespace inventario
