#include "connector/bounded_result.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "connector/database_url.h"
#include "connector/login.h"
#include "submission_probe.h"
#include "test_environment.h"
#include "test_server.h"

namespace inventario {
namespace {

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

TEST(SubmitToScriptedServer, AnAnswerOfOtherColumnsOrParametersFailsUnheld)
{
    // A normal submission first, so that the peak below includes what one needs.
    ASSERT_TRUE(submit_device_record(sample_record(), scripted_url("recording", "pool_min=1")));
    const std::uint64_t normal = testing::peak_resident_bytes();
    // Each wide answer is small packets only; Connector/C alone would hold every definition.
    const struct {
        std::string scenario;
        std::string text;
    } cases[] = {
        {"wide_query_200000",
         "PacketError { the server answered with 200000 columns instead of 0 }"},
        {"wide_query_2000000",
         "PacketError { the server answered with 2000000 columns instead of 0 }"},
        {"wide_prepare_2000000",
         "PacketError { the server sent more parameter definitions than the 11 it announced }"},
        {"wide_execute_2000000",
         "PacketError { the server answered with 2000000 columns instead of 0 }"},
        // Connector/C would bind as many values as announced, read from beyond the INSERT's 11.
        {"prepare_params_12", "PacketError { the server announced 12 parameters instead of 11 }"},
        {"prepare_params_65", "PacketError { the server announced 65 parameters, more than 64 }"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        const auto result =
            submit_device_record(sample_record(), scripted_url(c.scenario, "pool_min=1"));
        if (result.has_value()) {
            ADD_FAILURE() << "the submission succeeded";
            continue;
        }
        EXPECT_EQ(result.error().display_text(), c.text);
    }
    const std::uint64_t after = testing::peak_resident_bytes();
    std::cout << "peak resident memory: " << normal / 1024 << " KiB after a normal submission, "
              << after / 1024 << " KiB after the wide results\n";
    EXPECT_LT(after - normal, 4u * 1024 * 1024);
}

} // namespace
} // namespace inventario
