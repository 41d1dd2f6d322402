#include "connector/bounded_result.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "connector/database_url.h"
#include "connector/login.h"
#include "test_environment.h"
#include "test_server.h"

namespace inventario {
namespace {

std::span<const unsigned char> bytes_of(const std::string& text)
{
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

TEST(BoundedResult, SplitsATextRowIntoExactlyItsFields)
{
    using Fields = std::vector<RowField>;
    const std::string long_value(300, 'x');
    const struct {
        std::string name;
        std::string packet;
        std::size_t columns;
        std::optional<Fields> expected; // nullopt: refused
    } cases[] = {
        {"no columns", "", 0, Fields{}},
        {"one value",
         "\x03"
         "abc",
         1, Fields{"abc"}},
        {"NULL and the empty text", std::string{"\xfb\x00", 2}, 2, Fields{std::nullopt, ""}},
        {"a two-byte length", std::string{"\xfc\x2c\x01", 3} + long_value, 1, Fields{long_value}},
        {"an eight-byte length", std::string{"\xfe\x02\x00\x00\x00\x00\x00\x00\x00", 9} + "ab", 1,
         Fields{"ab"}},
        {"a value longer than the packet",
         "\x03"
         "ab",
         1, std::nullopt},
        {"a length cut short", "\xfc\x01", 1, std::nullopt},
        {"bytes after the last field",
         "\x01"
         "a"
         "\x01"
         "b",
         1, std::nullopt},
        {"a field missing",
         "\x01"
         "a",
         2, std::nullopt},
        {"no length form", "\xff", 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fields fields(c.columns, std::string_view{"unset"});
        const bool split = split_text_row(bytes_of(c.packet), fields);
        ASSERT_EQ(split, c.expected.has_value());
        if (split) {
            EXPECT_EQ(fields, *c.expected);
        }
    }
}

ConnectionOptions scripted_options(std::string_view scenario)
{
    auto options = parse_database_url(
        "mysql://tester:secret@127.0.0.1:" + std::to_string(testing::scripted_port(scenario)) +
        "/inventario");
    EXPECT_TRUE(options.has_value());
    return options.value_or(ConnectionOptions{});
}

TEST(BoundedResultFromScriptedServer, StreamsTheRowsAsTheServerSentThem)
{
    const ConnectionOptions options = scripted_options("rows_select");
    bool old_server = false;
    const auto connection = open_connection(options, old_server);
    ASSERT_TRUE(connection.has_value()) << connection.error().display_text();
    auto rows = StreamedRows::start(connection->get(), "SELECT a, b FROM t", 2, options);
    ASSERT_TRUE(rows.has_value()) << rows.error().display_text();
    // Copies: the fields point into the connection's buffer until the next read.
    using Row = std::vector<std::optional<std::string>>;
    std::vector<Row> seen;
    std::vector<RowField> fields(2);
    while (true) {
        const auto read = rows->next(fields);
        ASSERT_TRUE(read.has_value()) << read.error().display_text();
        if (!*read) {
            break;
        }
        Row& row = seen.emplace_back();
        for (const RowField& field : fields) {
            row.push_back(field ? std::optional<std::string>{*field} : std::nullopt);
        }
    }
    const std::vector<Row> expected{{"a", std::nullopt}, {"", std::string(300, 'x')}};
    EXPECT_EQ(seen, expected);
    // The connection is in step again: the next statement gets its own answer.
    EXPECT_TRUE(run_statement(connection->get(), "SET @a = 1", options).has_value());
}

TEST(BoundedResultFromScriptedServer, DefinitionsOtherThanTheCountAreRefusedAsTheyArrive)
{
    const std::uint64_t before = testing::peak_resident_bytes();
    const struct {
        std::string scenario;
        std::string text;
    } cases[] = {
        {"lying_select_2000000",
         "PacketError { the server sent more column definitions than the 2 columns it "
         "announced }"},
        {"lying_select_1", "PacketError { the server sent 1 column definitions instead of 2 }"},
        {"wide_select_2000000",
         "PacketError { the server answered with 2000000 columns instead of 2 }"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        const ConnectionOptions options = scripted_options(c.scenario);
        bool old_server = false;
        const auto connection = open_connection(options, old_server);
        ASSERT_TRUE(connection.has_value()) << connection.error().display_text();
        const auto rows = StreamedRows::start(connection->get(), "SELECT a, b FROM t", 2, options);
        if (rows.has_value()) {
            ADD_FAILURE() << "the result was taken";
            continue;
        }
        EXPECT_EQ(rows.error().display_text(), c.text);
    }
    const std::uint64_t after = testing::peak_resident_bytes();
    std::cout << "peak resident memory: " << before / 1024 << " KiB before, " << after / 1024
              << " KiB after\n";
    EXPECT_LT(after - before, 4u * 1024 * 1024);
}

} // namespace
} // namespace inventario
