#include "inventory/value_lines.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "test_environment.h"

namespace inventario {
namespace {

using testing::utf16le;

using Lines = std::vector<std::string>;

Lines strings(const ValueLines& lines)
{
    return Lines(lines.begin(), lines.end());
}

struct Case {
    std::string_view output;
    Lines expected;
};

TEST(ValueLines, DropsTheHeaderSplitsAndTrims)
{
    const Case cases[] = {
        {"", {}},
        {"Model", {}},
        {"Model\r\n", {}},
        {"\n", {}},
        {"\n\n", {""}},
        {"Model  \r\r\nVostro 3500   \r\r\n\r\r\n", {"Vostro 3500", ""}},
        {"Size\r\n500107862016\r\n1000204886016\r\n256060514304\r\n",
         {"500107862016", "1000204886016", "256060514304"}},
        {"Name\nlast without line feed  ", {"last without line feed"}},
        {"Name\na\n\nb\n", {"a", "", "b"}},
        {"Name\n\n\n", {"", ""}},
        {"Name\n \t Dell \t \n", {"Dell"}},
        {"Name\n\xC2\xA0HP\xE3\x80\x80\n", {"HP"}},
        {"Name\n\xEF\xBF\xBDx\xEF\xBF\xBD\n", {"\xEF\xBF\xBDx\xEF\xBF\xBD"}},
        {"Name\nGarc\xED"
         "a \n",
         {"Garc\xEF\xBF\xBD"
          "a"}},
        // A carriage return inside a line is part of the value.
        {"Name\na\rb\r\n", {"a\rb"}},
        // A UTF-8 byte-order mark falls into the header line.
        {"\xEF\xBB\xBFName\nx\n", {"x"}},
        // The header is dropped unread, whatever it holds.
        {"\xFF\xFF\n1\n", {"1"}},
        // A lone carriage return does not end a line.
        {"Name\ra\r\nb\n", {"b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.output)));
        EXPECT_EQ(strings(value_lines(c.output)), c.expected);
    }
}

// Wine's wmic writes this form into a pipe.
TEST(ValueLines, DecodesUtf16leAfterItsByteOrderMark)
{
    const std::string bom{testing::k_utf16le_mark};
    const struct {
        std::string output;
        Lines expected;
    } cases[] = {
        {bom, {}},
        {bom + utf16le(u"Model\r\n"), {}},
        {bom + utf16le(u"Model  \r\r\nWine  \r\r\n\r\r\n"), {"Wine", ""}},
        {bom + utf16le(u"Name\r\nJos\u00E9 P\u00E9rez\u3000\r\n\U0001F600\r\n"),
         {"Jos\xC3\xA9 P\xC3\xA9rez", "\xF0\x9F\x98\x80"}},
        {bom + utf16le(u"Name\r\na\xD800"
                       u"b\r\n"),
         {"a\xEF\xBF\xBD"
          "b"}},
        {bom + utf16le(u"Name\r\nab") + 'c', {"ab\xEF\xBF\xBD"}},
        // A second mark is a character of the header line.
        {bom + utf16le(u"\uFEFFName\r\nx"), {"x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.output));
        EXPECT_EQ(strings(value_lines(c.output)), c.expected);
    }
}

TEST(ValueLines, HandlesSeveralMebibytes)
{
    const int count = 200000;
    std::string utf8 = "Capacity\r\n";
    std::u16string utf16 = u"Capacity\r\n";
    for (int i = 0; i < count; ++i) {
        utf8 += "  8589934592 \xE9 \r\n"; // one Latin-1 byte per line
        utf16 += u"  8589934592 \u00E9 \r\n";
    }
    const std::string replaced = "8589934592 \xEF\xBF\xBD";
    const Lines from_utf8 = strings(value_lines(utf8));
    ASSERT_EQ(from_utf8.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(from_utf8.front(), replaced);
    EXPECT_EQ(from_utf8.back(), replaced);

    const Lines from_utf16 = strings(value_lines("\xFF\xFE" + utf16le(utf16)));
    ASSERT_EQ(from_utf16.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(from_utf16.front(), "8589934592 \xC3\xA9");
    EXPECT_EQ(from_utf16.back(), "8589934592 \xC3\xA9");
}

TEST(FirstValueLineEnd, FindsTheEndWhereverTheOutputIsCut)
{
    const std::string bom{testing::k_utf16le_mark};
    const struct {
        std::string output;
        std::optional<std::size_t> end;
    } cases[] = {
        {"Model\nDell\nmore\n", 11},
        {"Model\r\nDell\r\n", 13},
        {"\n\n\n", 2},
        {"Model\nDell", std::nullopt},
        {"Model", std::nullopt},
        {"", std::nullopt},
        // A lone FF, or FF without FE after it, is not the mark.
        {"\xFF\n\n", 3},
        {"\xFF", std::nullopt},
        // In UTF-16 only the code unit 000A ends a line, not a 0A byte of another unit.
        {bom + utf16le(u"M\n\u0A0A\u010A\nx\n"), 2 + 2 * 5},
        {bom + utf16le(u"M\r\n\u0A0A"), std::nullopt},
        {bom + "\n", std::nullopt},
    };
    for (const auto& c : cases) {
        // Every place where the output may be cut between two reads.
        for (std::size_t cut = 0; cut <= c.output.size(); ++cut) {
            SCOPED_TRACE(::testing::PrintToString(c.output) + " cut at " + std::to_string(cut));
            FirstValueLineEnd finder;
            const auto early = finder.find(std::string_view(c.output).substr(0, cut));
            if (c.end && *c.end <= cut) {
                EXPECT_EQ(early, c.end);
                continue;
            }
            EXPECT_EQ(early, std::nullopt);
            EXPECT_EQ(finder.find(c.output), c.end);
        }
    }
}

} // namespace
} // namespace inventario
