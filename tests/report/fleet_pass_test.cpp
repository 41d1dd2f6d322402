#include "report/fleet_pass.h"
#include "report/text_interner.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace inventario {
namespace {

TEST(TextInterner, GivesEachDistinctTextOneIdThatKeepsItsBytesWhileTheTableGrows)
{
    TextInterner texts;
    const std::string long_text(200 * 1024, 'x'); // past a shared block: stored apart
    std::vector<std::string> added{"", "Dell Inc.", "dell inc.", long_text, "16 GB"};
    for (int i = 0; i < 20000; ++i) {
        added.push_back("PC-" + std::to_string(i));
    }
    for (std::size_t i = 0; i < added.size(); ++i) {
        SCOPED_TRACE(added[i].substr(0, 20));
        EXPECT_EQ(texts.add(added[i]), std::pair(static_cast<std::uint32_t>(i), true));
    }
    // Every text again: the first id, nothing added, the same bytes after all the growing.
    for (std::size_t i = 0; i < added.size(); ++i) {
        SCOPED_TRACE(added[i].substr(0, 20));
        EXPECT_EQ(texts.add(added[i]), std::pair(static_cast<std::uint32_t>(i), false));
        EXPECT_EQ(texts.find(added[i]), static_cast<std::uint32_t>(i));
        EXPECT_EQ(texts.text(static_cast<std::uint32_t>(i)), added[i]);
    }
    EXPECT_EQ(texts.size(), added.size());
    EXPECT_EQ(texts.find("PC-20000"), std::nullopt);
    EXPECT_EQ(texts.find(std::string_view{"Dell\0Inc.", 9}), std::nullopt);
}

TEST(FleetDates, ReadTheServersTextAsSecondsOfUtc)
{
    const struct {
        std::string_view text;
        std::optional<std::int64_t> seconds;
    } cases[] = {
        {"1970-01-01 00:00:00", 0},
        {"1969-12-31 23:59:59", -1},
        {"2000-02-29 12:00:00", 951825600},
        {"2026-12-17 16:00:00", 1797523200},
        {"9999-12-31 23:59:59", 253402300799},
        {"0000-00-00 00:00:00", -62167219200}, // a zero month and day count as the first
        {"2026-12-17", std::nullopt},
        {"2026-12-17 16:00:00.5", std::nullopt},
        {"2026-12-17T16:00:00", std::nullopt},
        {"2026-1a-17 16:00:00", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<DateKey> date = parse_date(c.text);
        ASSERT_EQ(date.has_value(), c.seconds.has_value());
        if (date) {
            EXPECT_EQ(seconds_of(*date), *c.seconds);
            EXPECT_EQ(date_text(*date), c.text);
        }
    }
    // Ordered as the server orders the column.
    EXPECT_LT(*parse_date("2026-12-17 09:59:59"), *parse_date("2026-12-17 10:00:00"));
    EXPECT_LT(*parse_date("0000-00-00 00:00:00"), *parse_date("0001-01-01 00:00:00"));
}

TEST(FleetDates, GoIntoThePageAsSecondsOrAsStoredWhenNoDayOfTheCalendar)
{
    const struct {
        std::string_view text;
        std::int64_t page; // seconds, or the stored digits less 2 * 10^14
    } cases[] = {
        {"1970-01-01 00:00:00", 0},
        {"2026-12-17 16:00:00", 1797523200},
        {"1000-01-01 00:00:00", -30610224000},
        {"9999-12-31 23:59:59", 253402300799},
        {"2000-02-29 12:00:00", 951825600},
        {"0000-00-00 00:00:00", -200000000000000},
        {"0999-12-31 23:59:59", 9991231235959 - 200000000000000},
        {"2026-00-00 00:00:00", 20260000000000 - 200000000000000},
        {"2026-05-00 10:00:00", 20260500100000 - 200000000000000},
        {"2026-00-17 10:00:00", 20260017100000 - 200000000000000},
        {"2026-02-29 00:00:00", 20260229000000 - 200000000000000}, // 2026 is not a leap year
        {"1900-02-29 00:00:00", 19000229000000 - 200000000000000},
        {"2026-04-31 00:00:00", 20260431000000 - 200000000000000},
        {"2026-13-01 00:00:00", 20261301000000 - 200000000000000},
        {"2026-12-17 24:00:00", 20261217240000 - 200000000000000},
        {"2026-12-17 23:60:00", 20261217236000 - 200000000000000},
        {"2026-12-17 23:59:60", 20261217235960 - 200000000000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<DateKey> date = parse_date(c.text);
        ASSERT_TRUE(date);
        EXPECT_EQ(page_date(*date), c.page);
        // Below every real date, or among them.
        EXPECT_EQ(page_date(*date) < k_odd_page_dates, c.page < -100000000000000);
    }
    // Odd dates keep the server's order among themselves.
    EXPECT_LT(page_date(*parse_date("0000-00-00 00:00:00")),
              page_date(*parse_date("0000-01-00 00:00:00")));
    EXPECT_LT(page_date(*parse_date("0999-12-31 23:59:59")),
              page_date(*parse_date("2026-00-00 00:00:00")));
}

TEST(FleetOrder, NamesSortAsTheCollationPadsTheShorterWithSpaces)
{
    // Weights of a PAD SPACE collation, two bytes each: the space is 0209, a tab 0201.
    Fleet fleet;
    fleet.space_weight = "\x02\x09";
    const std::vector<std::string_view> keys{
        "\x0e\x33\x0e\x60", // "ab"
        "\x0e\x33",         // "a"
        "\x0e\x33\x02\x01", // "a\t": a tab weighs less than the space that pads "a"
        "\x0e\x33\x02\x10", // a character that weighs more than a space
        "\x0e\x30",         // a name that sorts first
    };
    for (const std::string_view key : keys) {
        fleet.keys.intern(key);
        fleet.machines.emplace_back();
    }
    EXPECT_EQ(fleet.machines_by_name(), (std::vector<std::uint32_t>{4, 2, 1, 3, 0}));
}

} // namespace
} // namespace inventario
