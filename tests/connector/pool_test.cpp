#include "connector/pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "connector/database_url.h"
#include "submission_probe.h"
#include "test_server.h"

namespace inventario {
namespace {

TEST(SubmitToScriptedServer, DefaultPoolOpensTenPingsTheFirstAndInsertsOnIt)
{
    testing::clear_scripted_log();
    const auto result = submit_device_record(sample_record(), scripted_url("recording"));
    ASSERT_TRUE(result.has_value()) << result.error().display_text();
    const auto connections = testing::scripted_connections();
    ASSERT_EQ(connections.size(), 10u);
    for (std::size_t i = 0; i < connections.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& entries = connections[i];
        ASSERT_GE(entries.size(), 2u);
        // utf8mb4_general_ci, announced in the handshake.
        EXPECT_EQ(entries.front(), "LOGIN user=tester database=inventario charset=45");
        EXPECT_EQ(entries.back(), "COM_QUIT");
        if (i > 0) {
            EXPECT_EQ(entries.size(), 2u);
        }
    }
    const auto& first = connections[0];
    ASSERT_EQ(first.size(), 8u);
    EXPECT_EQ(first[1], "COM_PING");
    EXPECT_EQ(first[2], k_strict_session_entry);
    EXPECT_TRUE(first[3].starts_with("COM_STMT_PREPARE INSERT INTO devices (cpu_name,"))
        << first[3];
    // Eleven text parameters (type 254), the empty ones as empty strings rather than NULL.
    EXPECT_TRUE(first[4].starts_with("COM_STMT_EXECUTE 254:\"Intel(R) Core(TM) i5 ")) << first[4];
    std::size_t texts = 0;
    for (auto at = first[4].find("254:\""); at != std::string::npos;
         at = first[4].find("254:\"", at + 1)) {
        ++texts;
    }
    EXPECT_EQ(texts, 11u) << first[4];
    EXPECT_NE(first[4].find(" 254:\"\" "), std::string::npos) << first[4];
    // The server's status says autocommit and no open transaction: no COMMIT.
    EXPECT_EQ(first[5], "COM_STMT_CLOSE");
    EXPECT_EQ(first[6], "COM_RESET_CONNECTION");
}

TEST(SubmitToScriptedServer, PoolMinimumZeroOpensOneConnectionWithoutPing)
{
    testing::clear_scripted_log();
    const auto result =
        submit_device_record(sample_record(), scripted_url("recording", "pool_min=0"));
    ASSERT_TRUE(result.has_value()) << result.error().display_text();
    const auto connections = testing::scripted_connections();
    ASSERT_EQ(connections.size(), 1u);
    const auto& entries = connections[0];
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[1], k_strict_session_entry);
    EXPECT_TRUE(entries[2].starts_with("COM_STMT_PREPARE ")) << entries[2];
    EXPECT_TRUE(entries[3].starts_with("COM_STMT_EXECUTE ")) << entries[3];
    EXPECT_EQ(entries[4], "COM_STMT_CLOSE");
    EXPECT_EQ(entries[5], "COM_RESET_CONNECTION");
    EXPECT_EQ(entries[6], "COM_QUIT");
}

TEST(SubmitToScriptedServer, AServerWithoutTheResetCommandCannotHoldTheRunAfterTheRow)
{
    // MySQL 5.5.40 has no COM_RESET_CONNECTION; these answer a login again (COM_CHANGE_USER) with
    // one switch after another, or trickle its OK, each read well within read_timeout, for 20 s.
    for (const std::string scenario : {"reset_switches", "reset_trickle"}) {
        SCOPED_TRACE(scenario);
        testing::clear_scripted_log();
        const auto start = std::chrono::steady_clock::now();
        const auto result = submit_device_record(
            sample_record(), scripted_url(scenario, "pool_min=1&read_timeout=1"));
        const auto took = std::chrono::steady_clock::now() - start;
        // The row was answered OK: that is the submission's success, whatever the reset does.
        ASSERT_TRUE(result.has_value()) << result.error().display_text();
        EXPECT_LT(took, std::chrono::seconds{5});
        const auto connections = testing::scripted_connections();
        ASSERT_EQ(connections.size(), 1u);
        const auto& entries = connections[0];
        EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const std::string& entry) {
            return entry.starts_with("COM_STMT_EXECUTE");
        }));
        EXPECT_EQ(entries.back(), "COM_QUIT");
        std::cout << scenario << ": " << entries.size() << " entries, ended after "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n";
    }
    // The pool gives such a server a new connection, and a new login, for the next lease.
    testing::clear_scripted_log();
    const auto options = parse_database_url(scripted_url("reset_switches", "pool_min=1"));
    ASSERT_TRUE(options.has_value()) << options.error();
    {
        ConnectionPool pool{*options};
        ASSERT_TRUE(pool.open_minimum().has_value());
        for (int lease = 0; lease < 2; ++lease) {
            const auto taken = pool.take();
            ASSERT_TRUE(taken.has_value()) << taken.error().display_text();
        }
    }
    const auto connections = testing::scripted_connections();
    ASSERT_EQ(connections.size(), 2u);
    for (const auto& entries : connections) {
        EXPECT_EQ(entries.front().rfind("LOGIN user=tester", 0), 0u) << entries.front();
        EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                                [](const std::string& entry) {
                                    return entry.starts_with("COM_CHANGE_USER");
                                }),
                  0);
    }
}

} // namespace
} // namespace inventario
