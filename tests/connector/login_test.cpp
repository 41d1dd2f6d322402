#include "connector/login.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <connector_plugin.h>
#include <mysql.h>

#include "connector/connection.h"
#include "connector/database_url.h"
#include "free_port.h"
#include "submission_probe.h"
#include "test_environment.h"
#include "test_server.h"

namespace inventario {
namespace {

// Debian's Connector/C has mysql_old_password built in; there it keeps the name, and a switch to
// it can only be reported without naming it.
bool library_has_own_old_password()
{
    const Connection connection{mysql_init(nullptr)};
    const st_mysql_client_plugin* plugin = mysql_client_find_plugin(
        connection.get(), "mysql_old_password", MYSQL_CLIENT_AUTHENTICATION_PLUGIN);
    return plugin != nullptr && std::string_view{plugin->author} != "inventario";
}

TEST(Submit, NothingListeningIsACouldNotConnectFailure)
{
    const int port = testing::free_loopback_port();
    const auto result = submit_device_record(
        sample_record(),
        "mysql://someone:secret@127.0.0.1:" + std::to_string(port) + "/inventario");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, DatabaseErrorKind::client);
    const std::string prefix =
        "Could not connect to address `127.0.0.1:" + std::to_string(port) + "': ";
    ASSERT_TRUE(result.error().detail.starts_with(prefix)) << result.error().detail;
    // The system's text for its refusal code, and that code: ECONNREFUSED or WSAECONNREFUSED.
    const std::string rest = result.error().detail.substr(prefix.size());
    const auto open = rest.rfind(" (os error ");
    ASSERT_NE(open, std::string::npos) << rest;
    const int code = std::stoi(rest.substr(open + 11));
    EXPECT_TRUE(code == 111 || code == 10061) << rest;
    EXPECT_EQ(rest.substr(0, open), testing::system_message(code));
}

TEST(Submit, PortZeroIsThePortConnectedTo)
{
    // Something on the default port shows a connection that went there instead. Another tree's
    // run of this test may hold the port for a moment.
    std::optional<testing::LoopbackListener> default_port;
    for (int attempt = 0; attempt < 50; ++attempt) {
        default_port.emplace(3306);
        if (default_port->listening()) {
            break;
        }
        default_port.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!default_port) {
        GTEST_SKIP() << "port 3306 is taken on this machine";
    }
    const auto result =
        submit_device_record(sample_record(), "mysql://someone:secret@127.0.0.1:0/inventario"
                                              "?pool_min=1&read_timeout=2");
    ASSERT_FALSE(result.has_value());
    EXPECT_FALSE(default_port->has_pending_connection());
    EXPECT_EQ(result.error().kind, DatabaseErrorKind::client);
    const std::string prefix = "Could not connect to address `127.0.0.1:0': ";
    ASSERT_TRUE(result.error().detail.starts_with(prefix)) << result.error().detail;
    // The system's text and code: refused on Linux (and Wine), "not available" on Windows.
    const std::string rest = result.error().detail.substr(prefix.size());
    const auto open = rest.rfind(" (os error ");
    ASSERT_NE(open, std::string::npos) << rest;
    const int code = std::stoi(rest.substr(open + 11));
    EXPECT_TRUE(code == 111 || code == 10061 || code == 10049) << rest;
    EXPECT_EQ(rest.substr(0, open), testing::system_message(code));
}

TEST(SubmitToScriptedServer, ReportsProtocolFaults)
{
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"protocol_version_9", "", "ClientError { Unsupported protocol version 9 }"},
        {"no_protocol_41", "", "ClientError { Server must set CLIENT_PROTOCOL_41 flag }"},
        {"unknown_auth", "", "ClientError { Unknown authentication protocol: `no_such_auth` }"},
        {"old_password_greeting", "",
         "ClientError { `old_mysql_password` plugin is insecure and disabled by default }"},
        {"clear_password_greeting", "",
         "ClientError { mysql_clear_password must be enabled on the client side }"},
        {"old_password", "",
         library_has_own_old_password()
             ? k_switch_refused
             : "ClientError { `old_mysql_password` plugin is insecure and disabled by default }"},
        {"clear_password", "",
         "ClientError { mysql_clear_password must be enabled on the client side }"},
        {"rsa_key_request", "", k_rsa_refused},
        {"disconnect_after_greeting", "", "IoError { server disconnected }"},
        {"disconnect_in_handshake", "", "IoError { server disconnected }"},
        {"silent", "read_timeout=1", "IoError { read timed out after 1 s }"},
    };
    for (const auto& [scenario, query, text] : cases) {
        SCOPED_TRACE(scenario);
        const auto result = submit_device_record(sample_record(), scripted_url(scenario, query));
        if (result.has_value()) {
            ADD_FAILURE() << "the submission succeeded";
            continue;
        }
        EXPECT_EQ(result.error().display_text(), text);
    }
}

TEST(SubmitToScriptedServer, OldServerGetsUtf8AndANewConnectionInsteadOfTheReset)
{
    testing::clear_scripted_log();
    const auto result = submit_device_record(sample_record(), scripted_url("old_server"));
    ASSERT_TRUE(result.has_value()) << result.error().display_text();
    const auto connections = testing::scripted_connections();
    ASSERT_EQ(connections.size(), 10u);
    // The first login goes out before the greeting's version is known to anyone but
    // Connector/C; the connection is set to utf8 right after it. The others announce utf8 (33).
    const std::vector<std::string> first = {"LOGIN user=tester database=inventario charset=45",
                                            "COM_QUERY SET NAMES utf8",
                                            "COM_PING",
                                            k_strict_session_entry,
                                            "COM_STMT_PREPARE " + std::string{k_insert_start},
                                            "COM_STMT_EXECUTE",
                                            "COM_STMT_CLOSE",
                                            "COM_QUIT"};
    ASSERT_EQ(connections[0].size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_TRUE(connections[0][i].starts_with(first[i])) << connections[0][i];
    }
    // Such a server knows the name utf8 only (utf8mb3 came with MySQL 5.5.3 as well).
    EXPECT_EQ(connections[0][1], "COM_QUERY SET NAMES utf8");
    for (std::size_t i = 1; i < connections.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(connections[i],
                  (std::vector<std::string>{"LOGIN user=tester database=inventario charset=33",
                                            "COM_QUIT"}));
    }
}

TEST(SubmitToScriptedServer, AUrlWithoutAccountNameLogsInAsNobodyElse)
{
    for (const std::string account : {"", ":secret@", "@"}) {
        SCOPED_TRACE(account);
        testing::clear_scripted_log();
        const auto result =
            submit_device_record(sample_record(), scripted_url("recording", "", account));
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().display_text(),
                  "ClientError { The URL names no account, and the MySQL client would log in as "
                  "this computer's user }");
        EXPECT_TRUE(testing::scripted_connections().empty());
    }
}

TEST(SubmitToScriptedServer, ARefusedMethodIsTheServersOwnNameOrNone)
{
    // The account name lands in the client's login packet, whose bytes Connector/C's message
    // showed in place of the name after a switch.
    const std::vector<std::tuple<std::string, std::string>> cases = {
        {"unknown_auth", "ClientError { Unknown authentication protocol: `no_such_auth` }"},
        {"evil_greeting", "ClientError { Unknown authentication protocol: `evilplug` }"},
        {"evil_switch", k_switch_refused},
    };
    for (const std::string user :
         {"tester", "inventario", "an-account-name-of-forty-characters-0123"}) {
        for (const auto& [scenario, text] : cases) {
            SCOPED_TRACE(scenario + " as " + user);
            const auto result = submit_device_record(sample_record(),
                                                     scripted_url(scenario, "", user + ":secret@"));
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().display_text(), text);
        }
    }
}

TEST(SubmitToScriptedServer, AHugePacketFailsWithoutBeingHeld)
{
    // A normal submission first, so that the peak below includes what one needs.
    ASSERT_TRUE(submit_device_record(sample_record(), scripted_url("recording", "pool_min=1")));
    const std::uint64_t normal = testing::peak_resident_bytes();
    for (const std::string scenario : {"huge_greeting", "huge_reply"}) {
        SCOPED_TRACE(scenario);
        const auto result =
            submit_device_record(sample_record(), scripted_url(scenario, "pool_min=1"));
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().display_text(),
                  "PacketError { Packet is larger than max_allowed_packet }");
    }
    // The packets are 300 MiB; the limit lets the client hold 1 MiB of one.
    const std::uint64_t after = testing::peak_resident_bytes();
    std::cout << "peak resident memory: " << normal / 1024 << " KiB after a normal submission, "
              << after / 1024 << " KiB after the huge packets\n";
    EXPECT_LT(after - normal, 4u * 1024 * 1024);
}

TEST(SubmitToScriptedServer, APacketOfTheLimitIsRefusedAndOneByteShorterIsTaken)
{
    // Connector/C refuses a packet of max_allowed_packet bytes or more; the greeting is the first.
    static_assert(k_submission_max_allowed_packet == 1048576);
    const struct {
        std::string scenario;
        std::optional<std::string> text; // nullopt: the submission goes through
    } cases[] = {
        {"sized_greeting_1048575", std::nullopt},
        {"sized_greeting_1048576", "PacketError { Packet is larger than max_allowed_packet }"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        const auto result =
            submit_device_record(sample_record(), scripted_url(c.scenario, "pool_min=1"));
        ASSERT_EQ(result.has_value(), !c.text.has_value());
        if (c.text) {
            EXPECT_EQ(result.error().display_text(), *c.text);
        }
    }
}

TEST(SubmitToScriptedServer, TheCallerSetsThePacketLimit)
{
    // The server answers the first command with 2 MiB: more than a submission needs, not more
    // than a caller that reads rows back may allow.
    auto options = parse_database_url(scripted_url("long_reply", "pool_min=1"));
    ASSERT_TRUE(options.has_value()) << options.error();
    for (const std::size_t limit : {k_submission_max_allowed_packet, std::size_t{4} << 20}) {
        SCOPED_TRACE(limit);
        options->max_allowed_packet = limit;
        bool old_server = false;
        const auto connection = open_connection(*options, old_server);
        ASSERT_TRUE(connection.has_value()) << connection.error().display_text();
        const bool answered = mysql_ping(connection->get()) == 0;
        EXPECT_EQ(answered, limit > k_submission_max_allowed_packet);
        if (!answered) {
            EXPECT_EQ(connection_error(connection->get(), *options).display_text(),
                      "PacketError { Packet is larger than max_allowed_packet }");
        }
    }
}

TEST(Submit, UnreadableSecurityFilesFailBeforeAnyConnection)
{
    const testing::TempFolder folder;
    const auto missing = folder.path() / "inventario-no-such-file.pem";
    const auto empty = folder.write("inventario-empty.pem", "");
    const auto too_large = folder.write("inventario-large.pem", std::string(1024 * 1024 + 1, 'A'));
    std::vector<std::pair<std::filesystem::path, std::string>> files{
        {missing, "(os error "},
        {empty, "the file is empty"},
        {too_large, "is larger than 1048576 bytes"},
        {testing::null_device(), "is not a regular file"},
    };
    // A FIFO without a writer would block the run where it is opened.
    if (testing::make_fifo(folder.path() / "inventario-fifo.pem")) {
        files.emplace_back(folder.path() / "inventario-fifo.pem", "is not a regular file");
    }
    // Port 1 of the loopback: a connection attempt would fail with a refusal, not with these.
    for (const std::string parameter : {"ssl_ca", "server_public_key"}) {
        for (const auto& [file, reason] : files) {
            SCOPED_TRACE(parameter + " " + file.string());
            const auto result = submit_device_record(
                sample_record(), "mysql://u:p@127.0.0.1:1/db?ssl_mode=verify_identity&" +
                                     parameter + "=" + testing::percent_encoded(file.string()));
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().kind, DatabaseErrorKind::client);
            EXPECT_TRUE(result.error().detail.starts_with("Cannot read the file `" + file.string() +
                                                          "' of URL parameter `" + parameter +
                                                          "': "))
                << result.error().detail;
            EXPECT_NE(result.error().detail.find(reason), std::string::npos)
                << result.error().detail;
        }
    }
    std::filesystem::remove(empty);
}

} // namespace
} // namespace inventario
