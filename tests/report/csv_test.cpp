/*
 * Checks append_csv_field against a JSON table of cases shared with the page's export, so that
 * both quote and disarm text in the same way. CaseReader is a small hand-written reader over a
 * string_view with a single cursor, at_. take and peek skip whitespace before they look, string
 * decodes escapes into raw bytes, and cases walks the top object and keeps only the "cases" array
 * of string-valued objects. Any other shape, including trailing text, gives nullopt rather than
 * part of a table. A second test runs the reader on a table written by hand, so its escape
 * handling is checked before the real table is relied on.
 */
#include "report/csv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "test_environment.h"

namespace inventario {
namespace {

// Reads csv_cases.json, the table of cases that the page's export is checked against too: an
// object whose "cases" is an array of objects of string members. Only that much JSON is read; a
// "\udc80" to "\udcff" escape stands for one ill-formed byte, as the table says.
class CaseReader {
public:
    // Only a view is kept, so the JSON text must outlive the reader.
    explicit CaseReader(std::string_view json) : json_{json} {}

    // Each case as its members, or nullopt when the file is not of that shape.
    std::optional<std::vector<std::vector<std::pair<std::string, std::string>>>> cases()
    {
        std::vector<std::vector<std::pair<std::string, std::string>>> result;
        // Every member of the top object must be a string, except "cases", whose value must be an
        // array of objects with string members. No other JSON value, such as a number, nested
        // object or literal, is read.
        if (!take('{')) {
            return std::nullopt;
        }
        bool first_member = true;
        while (!take('}')) {
            // Members after the first need a comma, and every key must begin with a quote.
            if ((!first_member && !take(',')) || !peek('"')) {
                return std::nullopt;
            }
            first_member = false;
            const std::optional<std::string> key = string();
            if (!key || !take(':')) {
                return std::nullopt;
            }
            // The values of other members are read only to skip them.
            if (*key != "cases") {
                if (!string()) {
                    return std::nullopt;
                }
                continue;
            }
            if (!take('[')) {
                return std::nullopt;
            }
            while (!take(']')) {
                // A comma is required before every case after the first one.
                if ((!result.empty() && !take(',')) || !take('{')) {
                    return std::nullopt;
                }
                auto& members = result.emplace_back();
                while (!take('}')) {
                    if (!members.empty() && !take(',')) {
                        return std::nullopt;
                    }
                    std::optional<std::string> name = string();
                    if (!name || !take(':')) {
                        return std::nullopt;
                    }
                    std::optional<std::string> value = string();
                    if (!value) {
                        return std::nullopt;
                    }
                    members.emplace_back(std::move(*name), std::move(*value));
                }
            }
        }
        skip_space();
        // Trailing text after the closing brace fails the whole read rather than being ignored.
        return at_ == json_.size() ? std::optional{std::move(result)} : std::nullopt;
    }

private:
    void skip_space()
    {
        while (at_ < json_.size() && std::string_view{" \t\r\n"}.contains(json_[at_])) {
            ++at_;
        }
    }

    bool peek(char c)
    {
        skip_space();
        return at_ < json_.size() && json_[at_] == c;
    }

    bool take(char c)
    {
        if (!peek(c)) {
            return false;
        }
        ++at_;
        return true;
    }

    std::optional<std::uint32_t> hex4()
    {
        // at_ never passes the end, so this subtraction cannot wrap around.
        if (json_.size() - at_ < 4) {
            return std::nullopt;
        }
        std::uint32_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = json_[at_++];
            // OR-ing in 0x20 lowers 'A' to 'F' onto 'a' to 'f' and leaves digits unchanged, so
            // both cases of hex digits are read; for example "00E9" gives 0xE9.
            const auto digit = std::string_view{"0123456789abcdef"}.find(c | 0x20);
            if (digit == std::string_view::npos) {
                return std::nullopt;
            }
            unit = unit * 16 + static_cast<std::uint32_t>(digit);
        }
        return unit;
    }

    // Standard UTF-8 encoding in one to four bytes, chosen by size; for example 0x100 gives 0xC4
    // 0x80.
    static void append_utf8(std::string& out, std::uint32_t code)
    {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | code >> 18);
            out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    std::optional<std::string> string()
    {
        if (!take('"')) {
            return std::nullopt;
        }
        std::string out;
        // The loop stops at the first unescaped quote; if the text ends first, the take below
        // fails and the string is rejected.
        while (at_ < json_.size() && json_[at_] != '"') {
            const char c = json_[at_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ == json_.size()) {
                return std::nullopt;
            }
            const char escape = json_[at_++];
            if (const auto simple = std::string_view{"\"\\/bfnrt"}.find(escape);
                simple != std::string_view::npos) {
                // The replacement sits at the same position as its escape letter, so one index
                // serves both strings.
                out += "\"\\/\b\f\n\r\t"[simple];
                continue;
            }
            std::optional<std::uint32_t> unit = escape == 'u' ? hex4() : std::nullopt;
            if (!unit) {
                return std::nullopt;
            }
            // The table's own convention: this range stands for a single raw byte, unit minus
            // 0xDC00, so 0xDC80 gives byte 0x80 and 0xDCFF gives 0xFF.
            if (*unit >= 0xDC80 && *unit <= 0xDCFF) {
                out += static_cast<char>(*unit - 0xDC00);
            } else if (*unit >= 0xD800 && *unit <= 0xDBFF) {
                if (json_.substr(at_, 2) != "\\u") {
                    return std::nullopt;
                }
                at_ += 2;
                const std::optional<std::uint32_t> low = hex4();
                if (!low || *low < 0xDC00 || *low > 0xDFFF) {
                    return std::nullopt;
                }
                // The two halves combine into one code point above 0xFFFF; for example D800
                // followed by DC00 gives 0x10000.
                append_utf8(out, 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00));
            } else {
                append_utf8(out, *unit);
            }
        }
        if (!take('"')) {
            return std::nullopt;
        }
        return out;
    }

    std::string_view json_;
    std::size_t at_ = 0;
};

// Returns the first member with that name. A missing member is recorded as a failure but returns
// an empty string, so the remaining cases still run.
std::string member(const std::vector<std::pair<std::string, std::string>>& members,
                   std::string_view name)
{
    for (const auto& [key, value] : members) {
        if (key == name) {
            return value;
        }
    }
    ADD_FAILURE() << "a case without \"" << name << "\"";
    return {};
}

TEST(CsvField, QuotesAsRfc4180AndDisarmsFormulasWhereverACellMayBegin)
{
    // The table's path comes from the INVENTARIO_CSV_CASES macro, made absolute and converted to
    // the platform's separators.
    const std::string json =
        testing::read_file(std::filesystem::absolute(INVENTARIO_CSV_CASES).make_preferred());
    ASSERT_FALSE(json.empty()) << INVENTARIO_CSV_CASES;
    const auto cases = CaseReader{json}.cases();
    ASSERT_TRUE(cases) << INVENTARIO_CSV_CASES << " is not an object of \"cases\"";
    // A lower bound on the number of cases, so that a table that reads correctly but is cut short
    // does not pass.
    ASSERT_GE(cases->size(), 40U);
    for (const auto& members : *cases) {
        const std::string text = member(members, "text");
        SCOPED_TRACE(text);
        std::string out;
        append_csv_field(out, text);
        EXPECT_EQ(out, member(members, "field"));
    }
}

// The text value exercises a NUL, a raw-byte escape, a two-byte character, a surrogate pair and
// simple escapes together. Each of the three rejected inputs hits a different refusal: a
// non-string value, a lone high surrogate, and trailing text.
TEST(CsvField, ReadsTheTableAsItsEscapesSay)
{
    using namespace std::string_view_literals;
    const auto cases =
        CaseReader{
            R"({"about": "x", "cases": [{"text": "a\u0000\udcff\u00e9\ud83d\ude00\"\\\t", "field": ""}]})"}
            .cases();
    ASSERT_TRUE(cases);
    ASSERT_EQ(cases->size(), 1U);
    EXPECT_EQ(member(cases->front(), "text"), "a\0\xFF\xC3\xA9\xF0\x9F\x98\x80\"\\\t"sv);
    EXPECT_FALSE(CaseReader{R"({"cases": [{"text": 1}]})"}.cases());
    EXPECT_FALSE(CaseReader{R"({"cases": [{"text": "\ud83d"}]})"}.cases());
    EXPECT_FALSE(CaseReader{R"({"cases": []} x)"}.cases());
}

} // namespace
} // namespace inventario
