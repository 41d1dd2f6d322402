#pragma once

// What the tests that drive the connector through a submission share: a record, the URLs of the
// test servers, and the texts and entries they compare.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "submission/submit.h"
#include "test_server.h"

namespace inventario {

inline DeviceRecord sample_record()
{
    return {"Intel(R) Core(TM) i5 \"vPro\"",
            "",
            "0 B",
            "476 GB, 1 TB",
            "1 TB",
            "O'Brien \\ Model",
            "PC-JOSÉ",
            "",
            "Dell Inc.",
            "x64-based PC",
            "José Peña O'Connor \"Pepe\" \\n"};
}

inline std::string count_rows(const testing::TestServer& server)
{
    return testing::admin_query(server, "SELECT COUNT(*) FROM " + server.database + ".devices")
        .at(0)
        .at(0);
}

class SubmitToServer : public ::testing::Test {
protected:
    void SetUp() override { testing::clear_devices(server); }

    // Nothing of the account may stay open once a submission has returned.
    void expect_no_connection_left(const std::string& user)
    {
        EXPECT_EQ(testing::wait_for_open_connections(server, user, 0), 0) << user;
    }

    testing::TestServer server = testing::test_server();
};

inline std::string scripted_url(std::string_view scenario, std::string_view query = "",
                                std::string_view account = "tester:secret@")
{
    std::string url = "mysql://" + std::string{account} +
                      "127.0.0.1:" + std::to_string(testing::scripted_port(scenario)) +
                      "/inventario";
    if (!query.empty()) {
        url += "?";
        url += query;
    }
    return url;
}

// The refusal of caching_sha2_password where it would give away the password.
inline const std::string k_rsa_refused =
    "ClientError { The server asked for authentication method `caching_sha2_password`, which is "
    "only allowed over TLS with a server verified by its name (ssl_mode=verify_identity) or, "
    "without TLS, with the server's public key pinned (server_public_key) }";

// A switch to a method that is not allowed, whose name Connector/C does not keep.
inline const std::string k_switch_refused =
    "ClientError { The server switched to an authentication method that is unknown or not "
    "allowed }";

// What the taken connection sends before the INSERT, so that the server refuses a value that it
// would otherwise cut.
inline const std::string k_strict_session_entry =
    "COM_QUERY SET SESSION sql_mode = CONCAT_WS(',', NULLIF(@@SESSION.sql_mode, ''), "
    "'STRICT_ALL_TABLES')";

inline constexpr std::string_view k_insert_start = "INSERT INTO devices (cpu_name,";

// Every entry of every logged connection, for looking through what the server received.
inline std::vector<std::string>
all_entries(const std::vector<std::vector<std::string>>& connections)
{
    std::vector<std::string> entries;
    for (const auto& connection : connections) {
        entries.insert(entries.end(), connection.begin(), connection.end());
    }
    return entries;
}

inline std::string hex(std::string_view bytes)
{
    std::string out;
    for (const unsigned char c : bytes) {
        constexpr char digits[] = "0123456789abcdef";
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

} // namespace inventario
