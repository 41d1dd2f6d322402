#include "inventory/capacity.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inventario {
namespace {

constexpr std::int64_t k_min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t k_max = std::numeric_limits<std::int64_t>::max();

TEST(FormatCapacity, PicksTheUnitByStrictlyGreaterThan1024AndDropsRemainders)
{
    const struct {
        std::int64_t bytes;
        std::string figure;
    } cases[] = {
        {0, "0 B"},
        {-5, "-5 B"},
        {1, "1 B"},
        {1024, "1024 B"},
        {1025, "1 KB"},
        {2047, "1 KB"},
        {1048576, "1024 KB"},
        {1049599, "1024 KB"},
        {1049600, "1 MB"},
        {1073741824, "1024 MB"},
        {1074790399, "1024 MB"},
        {1074790400, "1 GB"},
        {8589934592, "8 GB"},
        {500107862016, "465 GB"},
        {1000204886016, "931 GB"},
        {1099511627776, "1024 GB"},
        {1100585369599, "1024 GB"},
        {1100585369600, "1 TB"},
        {2000398934016, "1 TB"},
        {1126999418470399, "1024 TB"},
        {1126999418470400, "1 PB"},
        {k_max, "8191 PB"},
        {-1025, "-1025 B"},
        {k_min, "-9223372036854775808 B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(format_capacity(c.bytes), c.figure);
    }
}

TEST(CapacityBytes, ReadsTheFiguresOfFormatCapacityBackAndNothingElse)
{
    const struct {
        std::string_view figure;
        std::optional<std::int64_t> bytes;
    } cases[] = {
        {"0 B", 0},
        {"1024 B", 1024},
        {"-5 B", -5},
        {"1 KB", 1025}, // 1024 bytes are "1024 B"
        {"2 KB", 2048},
        {"1 MB", 1049600},
        {"1024 KB", 1048576},
        {"16 GB", 17179869184},
        {"465 GB", 499289948160},
        {"1 TB", 1100585369600},
        {"8191 PB", 9222246136947933184},
        {"2000 MB", 2097152000}, // never written, still a figure
        {"0 KB", 0},
        {"8192 PB", std::nullopt}, // past the 64-bit range
        {"-1 KB", std::nullopt},
        {"+5 B", std::nullopt},
        {"16 gb", std::nullopt},
        {"16GB", std::nullopt},
        {"16  GB", std::nullopt},
        {" 16 GB", std::nullopt},
        {"16 GB ", std::nullopt},
        {"1.5 GB", std::nullopt},
        {"16 GiB", std::nullopt},
        {"GB", std::nullopt},
        {"", std::nullopt},
        {"desconocido", std::nullopt},
        {"8 GB, 8 GB", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.figure);
        EXPECT_EQ(capacity_bytes(c.figure), c.bytes);
    }
}

TEST(CapacityBytes, RoundTripsWithFormatCapacity)
{
    // Around each unit boundary and at the ends of the range: the figure read back is the
    // smallest count with that figure, and it formats as the same figure.
    std::vector<std::int64_t> counts{0, 1, k_max, -1, -1024, k_min};
    for (std::int64_t unit = 1; unit <= (std::int64_t{1} << 50); unit *= 1024) {
        for (const std::int64_t offset : {-1, 0, 1}) {
            for (const std::int64_t factor : {1, 2, 1023, 1024, 1025, 8191}) {
                if (factor <= k_max / unit) {
                    counts.push_back(factor * unit + offset);
                }
            }
        }
    }
    for (const std::int64_t count : counts) {
        SCOPED_TRACE(count);
        const std::string figure = format_capacity(count);
        const std::optional<std::int64_t> back = capacity_bytes(figure);
        ASSERT_TRUE(back.has_value()) << figure;
        EXPECT_LE(*back, count);
        EXPECT_EQ(format_capacity(*back), figure);
        if (*back > k_min) {
            EXPECT_NE(format_capacity(*back - 1), figure);
        }
    }
}

// Records the lines, and can fail from a chosen write on as a closed console would.
class RecordingWriter : public LineWriter {
public:
    explicit RecordingWriter(std::size_t writes_before_failure = SIZE_MAX)
        : writes_before_failure_(writes_before_failure)
    {
    }

    std::expected<void, Stop> write_line(std::string_view line) override
    {
        if (lines.size() == writes_before_failure_) {
            ++failed_writes;
            return std::unexpected(
                Stop{"console", Failure{FailureKind::os_error, 32, "write failed"}});
        }
        lines.emplace_back(line);
        return {};
    }

    std::vector<std::string> lines;
    int failed_writes = 0;

private:
    std::size_t writes_before_failure_;
};

std::string message_for(const std::string& line)
{
    return "No se puede convertir " + line + " en un entero.";
}

TEST(SummarizeCapacities, ListsFiguresTotalsAndReportsUnreadableLines)
{
    const struct {
        std::vector<std::string> lines;
        std::string list_text;
        std::string total_text;
        std::vector<std::string> messages;
    } cases[] = {
        {{"500107862016", "", ""}, "465 GB", "465 GB", {}},
        {{"500107862016", "1000204886016"}, "465 GB, 931 GB", "1 TB", {}},
        {{"8589934592", "8589934592"}, "8 GB, 8 GB", "16 GB", {}},
        {{"abc", "4294967296"}, "4 GB", "4 GB", {message_for("abc")}},
        {{"-5", "1025"}, "-5 B, 1 KB", "1020 B", {}},
        {{"+1024", "007"}, "1024 B, 7 B", "1 KB", {}},
        {{}, "", "0 B", {}},
        {{"", ""}, "", "0 B", {}},
        {{"+", "-", "1 024", "12.5", "0x10", "1e9"},
         "",
         "0 B",
         {message_for("+"), message_for("-"), message_for("1 024"), message_for("12.5"),
          message_for("0x10"), message_for("1e9")}},
        {{"9223372036854775808"}, "", "0 B", {message_for("9223372036854775808")}},
        {{"-9223372036854775808"}, "-9223372036854775808 B", "-9223372036854775808 B", {}},
        // The line is reported exactly as received, not trimmed here.
        {{" 1 ", "2"}, "2 B", "2 B", {message_for(" 1 ")}},
        {{"x", "1", "y"}, "1 B", "1 B", {message_for("x"), message_for("y")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.lines));
        RecordingWriter out;
        const auto summary = summarize_capacities(ValueLines(c.lines), out);
        ASSERT_TRUE(summary.has_value());
        EXPECT_EQ(summary->list_text, c.list_text);
        EXPECT_EQ(summary->total_text, c.total_text);
        EXPECT_EQ(out.lines, c.messages);
    }
}

TEST(SummarizeCapacities, SaturatesTheTotalInsteadOfWrapping)
{
    const std::string max = "9223372036854775807";
    const std::string min = "-9223372036854775808";
    const struct {
        std::vector<std::string> lines;
        std::string total_text;
    } cases[] = {
        {{max, "1"}, "8191 PB"},
        {{max, max, max}, "8191 PB"},
        {{min, "-1"}, "-9223372036854775808 B"},
        {{min, min}, "-9223372036854775808 B"},
        {{max, min}, "-1 B"},
        // The limits apply to the whole sum, so a sum that comes back into range is exact.
        {{max, max, min, min}, "-2 B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.lines));
        RecordingWriter out;
        const auto summary = summarize_capacities(ValueLines(c.lines), out);
        ASSERT_TRUE(summary.has_value());
        EXPECT_EQ(summary->total_text, c.total_text);
        EXPECT_TRUE(out.lines.empty());
    }
}

TEST(SummarizeCapacities, ReturnsTheStopOfAFailedWriteAtOnce)
{
    const std::vector<std::string> lines{"1", "bad", "2", "worse", "3"};
    for (const std::size_t good_writes : {0u, 1u}) {
        SCOPED_TRACE(good_writes);
        RecordingWriter out(good_writes);
        const auto summary = summarize_capacities(ValueLines(lines), out);
        ASSERT_FALSE(summary.has_value());
        EXPECT_EQ(summary.error().message, "console");
        EXPECT_EQ(summary.error().failure.kind, FailureKind::os_error);
        EXPECT_EQ(summary.error().failure.message, "write failed");
        // Nothing is written after the failed write.
        EXPECT_EQ(out.failed_writes, 1);
        EXPECT_EQ(out.lines.size(), good_writes);
    }
}

} // namespace
} // namespace inventario
