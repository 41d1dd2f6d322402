// submit_device_record against the test run's MariaDB server and the scripted server.
#include "submission/submit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <connector_plugin.h>
#include <mysql.h>

#include "connector/connection.h"
#include "connector/database_url.h"
#include "connector/login.h"
#include "free_port.h"
#include "planted_library.h"
#include "test_environment.h"
#include "test_server.h"

namespace inventario {
namespace {

using testing::TestServer;

DeviceRecord sample_record()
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

std::string count_rows(const TestServer& server)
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

    TestServer server = testing::test_server();
};

TEST_F(SubmitToServer, StoresTheRecordAsOneRowExactlyAsGiven)
{
    const DeviceRecord record = sample_record();
    for (const std::string query : {"", "pool_min=0"}) {
        SCOPED_TRACE(query);
        testing::clear_devices(server);
        const auto result = submit_device_record(
            record, testing::database_url(server, server.insert_user, server.insert_password,
                                          server.database, query));
        ASSERT_TRUE(result.has_value()) << result.error().display_text();
        const auto rows = testing::stored_devices(
            server, {"ISNULL(memories_sizes)", "ISNULL(computersystem_username)"});
        ASSERT_EQ(rows.size(), 1u);
        const std::vector<std::string> expected = {record.cpu_name,
                                                   record.memories_sizes,
                                                   record.total_memory,
                                                   record.sizes_string,
                                                   record.total_disk,
                                                   record.computersystem_model,
                                                   record.computersystem_name,
                                                   record.computersystem_username,
                                                   record.computersystem_manufacturer,
                                                   record.computersystem_systemtype,
                                                   record.user_name,
                                                   "0",
                                                   "0"};
        EXPECT_EQ(rows[0], expected);
        expect_no_connection_left(server.insert_user);
    }
}

struct FailureCase {
    std::string name;
    std::string user;
    std::string password;
    std::string database;
    std::string query;
    SubmissionErrorKind kind;
    std::string detail_prefix;
};

TEST_F(SubmitToServer, ReportsEachFailureAndLeavesNothingBehind)
{
    const std::vector<FailureCase> cases = {
        {"wrong password", server.insert_user, server.insert_password + "x", server.database, "",
         SubmissionErrorKind::server, "ERROR 1045 (28000): Access denied for user '"},
        {"unknown database", server.insert_user, server.insert_password, "inventario_nowhere", "",
         SubmissionErrorKind::server, "ERROR 1044 (42000): Access denied for user '"},
        {"no database", server.insert_user, server.insert_password, "", "",
         SubmissionErrorKind::server, "ERROR 1046 (3D000): No database selected"},
        {"missing table", server.insert_user, server.insert_password, "inventario_notable", "",
         SubmissionErrorKind::server,
         "ERROR 1146 (42S02): Table 'inventario_notable.devices' doesn't exist"},
        {"missing column", server.insert_user, server.insert_password, "inventario_badcol", "",
         SubmissionErrorKind::server, "ERROR 1054 (42S22): Unknown column 'user_name'"},
        {"tenth connection refused", server.nine_user, server.nine_password, server.database, "",
         SubmissionErrorKind::server,
         "ERROR 1226 (42000): User '" + server.nine_user +
             "' has exceeded the 'max_user_connections' resource"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result =
            submit_device_record(sample_record(), testing::database_url(server, c.user, c.password,
                                                                        c.database, c.query));
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind, c.kind);
        EXPECT_TRUE(result.error().detail.starts_with(c.detail_prefix))
            << result.error().display_text();
        EXPECT_EQ(result.error().display_text().find(c.password), std::string::npos);
        EXPECT_EQ(count_rows(server), "0");
        expect_no_connection_left(c.user);
    }
}

// Sets a global variable of the test server and puts the old value back when it ends. New
// connections see the change; the server tests of one tree take turns, so no other test does.
class GlobalSetting {
public:
    GlobalSetting(const TestServer& server, std::string name, const std::string& value)
        : server_{server}, name_{std::move(name)}
    {
        old_ = testing::admin_query(server_, "SELECT @@GLOBAL." + name_).at(0).at(0);
        set(value);
    }
    GlobalSetting(const GlobalSetting&) = delete;
    GlobalSetting& operator=(const GlobalSetting&) = delete;
    ~GlobalSetting() { set(old_); }

private:
    void set(const std::string& value)
    {
        const bool number =
            !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
        testing::admin_query(server_,
                             "SET GLOBAL " + name_ + " = " + (number ? value : "'" + value + "'"));
    }

    const TestServer& server_;
    std::string name_;
    std::string old_;
};

TEST_F(SubmitToServer, StoresTheRowWhateverTheServerSetsForNewSessions)
{
    struct Case {
        std::string name;
        std::string variable;
        std::string value;
    };
    // init_connect does not run for the admin account (SUPER), only for the insert account.
    const std::vector<Case> cases = {
        {"autocommit off", "autocommit", "0"},
        {"init_connect turns autocommit off", "init_connect", "SET autocommit = 0"},
        {"init_connect starts a transaction", "init_connect", "START TRANSACTION"},
        {"init_connect sets a variable", "init_connect", "SET @inventario_seen = 1"},
        {"no SQL mode", "sql_mode", ""},
    };
    const DeviceRecord record = sample_record();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::clear_devices(server);
        const GlobalSetting setting{server, c.variable, c.value};
        const auto result = submit_device_record(
            record, testing::database_url(server, server.insert_user, server.insert_password,
                                          server.database));
        EXPECT_TRUE(result.has_value()) << result.error().display_text();
        const auto rows = testing::admin_query(server, "SELECT user_name, cpu_name FROM " +
                                                           server.database + ".devices");
        EXPECT_EQ(rows,
                  (std::vector<std::vector<std::string>>{{record.user_name, record.cpu_name}}));
        expect_no_connection_left(server.insert_user);
    }
}

TEST_F(SubmitToServer, RefusesAValueTooLongForItsColumnInAnySqlMode)
{
    // inventario_narrow.devices holds 8 characters of user_name; the record's has 29.
    const std::vector<std::string> modes = {"", "NO_ENGINE_SUBSTITUTION", "STRICT_TRANS_TABLES"};
    for (const auto& mode : modes) {
        SCOPED_TRACE("sql_mode '" + mode + "'");
        const GlobalSetting setting{server, "sql_mode", mode};
        const auto result = submit_device_record(
            sample_record(), testing::database_url(server, server.insert_user,
                                                   server.insert_password, "inventario_narrow"));
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(
            result.error().display_text(),
            "ServerError { ERROR 1406 (22001): Data too long for column 'user_name' at row 1 }");
        EXPECT_EQ(testing::admin_query(server, "SELECT COUNT(*) FROM inventario_narrow.devices")
                      .at(0)
                      .at(0),
                  "0");
        expect_no_connection_left(server.insert_user);
    }
}

TEST_F(SubmitToServer, AnAdminAccountSeesTheUnknownDatabase)
{
    // The insert account may not even learn that a database is missing; the admin may.
    const auto result = submit_device_record(
        sample_record(), testing::database_url(server, server.admin_user, server.admin_password,
                                               "inventario_nowhere"));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().display_text(),
              "ServerError { ERROR 1049 (42000): Unknown database 'inventario_nowhere' }");
    expect_no_connection_left(server.admin_user);
}

// A URL of the TLS account, to the server by the name that its certificate holds or by address.
std::string tls_url(const TestServer& server, std::string_view host, std::string_view query)
{
    return "mysql://" + server.tls_user + ":" + server.tls_password + "@" + std::string{host} +
           ":" + std::to_string(server.port) + "/" + server.database + "?pool_min=2&" +
           std::string{query};
}

TEST_F(SubmitToServer, EachTlsModeStoresWhereItShouldAndFailsCleanlyElsewhere)
{
    if (testing::running_under_wine()) {
        // Wine's crypt32 cannot build the chain engine that Connector/C uses for a CA file.
        GTEST_SKIP() << "ssl_ca is tested on Linux";
    }
    struct Case {
        std::string name;
        std::string host;
        std::string query;
        std::string failure; // start of the display text; empty when the row is stored
    };
    // Encoded: the checkout's path may hold "@", "#" or "+" (a CI workspace such as "job@2").
    const std::string ca = "ssl_ca=" + testing::percent_encoded(server.tls_ca);
    const std::string other_ca = "ssl_ca=" + testing::percent_encoded(server.other_ca);
    const std::vector<Case> cases = {
        {"required", server.host, "ssl_mode=required", ""},
        {"verify_ca", server.host, "ssl_mode=verify_ca&" + ca, ""},
        {"verify_identity", "localhost", "ssl_mode=verify_identity&" + ca, ""},
        // The account must use TLS, and by default there is none.
        {"disabled", server.host, "ssl_mode=disabled",
         "ServerError { ERROR 1045 (28000): Access denied for user '"},
        {"verify_ca, wrong CA", server.host, "ssl_mode=verify_ca&" + other_ca,
         "ClientError { TLS/SSL error: "},
        {"verify_identity, wrong CA", "localhost", "ssl_mode=verify_identity&" + other_ca,
         "ClientError { TLS/SSL error: "},
        {"verify_identity, address not in the certificate", server.host,
         "ssl_mode=verify_identity&" + ca, "ClientError { TLS/SSL error: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::clear_devices(server);
        const auto result = submit_device_record(sample_record(), tls_url(server, c.host, c.query));
        if (c.failure.empty()) {
            EXPECT_TRUE(result.has_value()) << result.error().display_text();
            EXPECT_EQ(count_rows(server), "1");
        } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_TRUE(result.error().display_text().starts_with(c.failure))
                << result.error().display_text();
            EXPECT_EQ(result.error().display_text().find(server.tls_password), std::string::npos);
            EXPECT_EQ(count_rows(server), "0");
        }
        expect_no_connection_left(server.tls_user);
    }
}

TEST_F(SubmitToServer, TheSystemsTrustedRootsVerifyTheServer)
{
    const bool trusted = testing::trust_root_certificate(server.tls_ca);
    struct Case {
        std::string name;
        std::string host;
        std::string query;
        bool stored; // when the system trusts the CA
    };
    const std::vector<Case> cases = {
        {"verify_identity", "localhost", "ssl_mode=verify_identity", true},
        {"verify_ca", server.host, "ssl_mode=verify_ca", true},
        {"verify_identity, address not in the certificate", server.host, "ssl_mode=verify_identity",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::clear_devices(server);
        const auto result = submit_device_record(sample_record(), tls_url(server, c.host, c.query));
        if (trusted && c.stored) {
            EXPECT_TRUE(result.has_value()) << result.error().display_text();
            EXPECT_EQ(count_rows(server), "1");
        } else {
            // Where the test cannot add the CA, the system does not trust the test's server.
            ASSERT_FALSE(result.has_value());
            EXPECT_TRUE(result.error().display_text().starts_with("ClientError { TLS/SSL error: "))
                << result.error().display_text();
            EXPECT_EQ(count_rows(server), "0");
        }
        expect_no_connection_left(server.tls_user);
    }
}

TEST(Submit, NothingListeningIsACouldNotConnectFailure)
{
    const int port = testing::free_loopback_port();
    const auto result = submit_device_record(
        sample_record(),
        "mysql://someone:secret@127.0.0.1:" + std::to_string(port) + "/inventario");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, SubmissionErrorKind::client);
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
    EXPECT_EQ(result.error().kind, SubmissionErrorKind::client);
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

TEST(Submit, UrlFailuresContactNothing)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "UrlError { URL ParseError { relative URL without a base } }"},
        {"mysql://u:p@127.0.0.1:1/db?pool_min=5&pool_max=2",
         "UrlError { Invalid pool constraints: pool_min (5) > pool_max (2) }"},
    };
    for (const auto& [url, text] : cases) {
        SCOPED_TRACE(url);
        const auto result = submit_device_record(sample_record(), url);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().display_text(), text);
    }
}

// Debian's Connector/C has mysql_old_password built in; there it keeps the name, and a switch to
// it can only be reported without naming it.
bool library_has_own_old_password()
{
    const Connection connection{mysql_init(nullptr)};
    const st_mysql_client_plugin* plugin = mysql_client_find_plugin(
        connection.get(), "mysql_old_password", MYSQL_CLIENT_AUTHENTICATION_PLUGIN);
    return plugin != nullptr && std::string_view{plugin->author} != "inventario";
}

std::string scripted_url(std::string_view scenario, std::string_view query = "",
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
const std::string k_rsa_refused =
    "ClientError { The server asked for authentication method `caching_sha2_password`, which is "
    "only allowed over TLS with a server verified by its name (ssl_mode=verify_identity) or, "
    "without TLS, with the server's public key pinned (server_public_key) }";

// A switch to a method that is not allowed, whose name Connector/C does not keep.
const std::string k_switch_refused =
    "ClientError { The server switched to an authentication method that is unknown or not "
    "allowed }";

// What the taken connection sends before the INSERT, so that the server refuses a value that it
// would otherwise cut.
const std::string k_strict_session_entry =
    "COM_QUERY SET SESSION sql_mode = CONCAT_WS(',', NULLIF(@@SESSION.sql_mode, ''), "
    "'STRICT_ALL_TABLES')";
constexpr std::string_view k_insert_start = "INSERT INTO devices (cpu_name,";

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

TEST(SubmitToScriptedServer, ARefusedCommitIsTheFailure)
{
    testing::clear_scripted_log();
    const auto result =
        submit_device_record(sample_record(), scripted_url("commit_refused", "pool_min=1"));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().display_text(),
              "ServerError { ERROR 1180 (HY000): Got error 1 \"Operation not permitted\" during "
              "COMMIT }");
    const auto connections = testing::scripted_connections();
    ASSERT_EQ(connections.size(), 1u);
    const auto& entries = connections[0];
    const auto execute = std::find_if(entries.begin(), entries.end(), [](const std::string& e) {
        return e.starts_with("COM_STMT_EXECUTE ");
    });
    ASSERT_NE(execute, entries.end());
    ASSERT_NE(execute + 1, entries.end());
    EXPECT_EQ(execute[1], "COM_QUERY COMMIT");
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

TEST(SubmitToScriptedServer, AServerWithoutTlsGetsNoLoginWhenTlsIsRequired)
{
    for (const std::string mode : {"required", "verify_ca", "verify_identity"}) {
        SCOPED_TRACE(mode);
        testing::clear_scripted_log();
        const auto result =
            submit_device_record(sample_record(), scripted_url("recording", "ssl_mode=" + mode));
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().display_text(),
                  "ClientError { TLS/SSL error: SSL is required, but the server does not support "
                  "it }");
        const auto connections = testing::scripted_connections();
        ASSERT_EQ(connections.size(), 1u);
        EXPECT_TRUE(connections[0].empty()) << connections[0].front();
    }
}

// Every entry of every logged connection, for looking through what the server received.
std::vector<std::string> all_entries(const std::vector<std::vector<std::string>>& connections)
{
    std::vector<std::string> entries;
    for (const auto& connection : connections) {
        entries.insert(entries.end(), connection.begin(), connection.end());
    }
    return entries;
}

std::string hex(std::string_view bytes)
{
    std::string out;
    for (const unsigned char c : bytes) {
        constexpr char digits[] = "0123456789abcdef";
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

TEST(SubmitToScriptedServer, TheRsaKeyOfWhoeverAnswersNeverGetsThePassword)
{
    const std::string password = "secret";
    struct Case {
        std::string name;
        std::string query;
        bool stored;
        std::string text;    // display text of the failure
        std::string outcome; // the server's last word on the login
    };
    const std::vector<Case> cases = {
        {"no TLS, no pinned key", "", false, k_rsa_refused, ""},
        {"pinned key of another server",
         "server_public_key=" +
             testing::percent_encoded(testing::scripted_setting("other_public_key")),
         false, "ServerError { ERROR 1045 (28000): Access denied by the scripted server }",
         "NOT DECRYPTED"},
        {"pinned key of this server",
         "pool_min=1&server_public_key=" +
             testing::percent_encoded(testing::scripted_setting("rsa_public_key")),
         true, "", "DECRYPTED " + password},
    };
    // Wine 8's bcrypt has no RSA-OAEP encryption (STATUS_NOT_IMPLEMENTED): there a pinned key
    // cannot be used, and the login must fail without sending anything after the handshake.
    const bool rsa_unavailable = testing::running_under_wine();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::clear_scripted_log();
        const auto result =
            submit_device_record(sample_record(), scripted_url("rsa_key_request", c.query));
        if (rsa_unavailable && c.query.find("server_public_key=") != std::string::npos) {
            ASSERT_FALSE(result.has_value());
            const auto connections = testing::scripted_connections();
            ASSERT_EQ(connections.size(), 1u);
            ASSERT_EQ(connections[0].size(), 1u) << connections[0].back();
            EXPECT_TRUE(connections[0][0].starts_with("HANDSHAKE ")) << connections[0][0];
            continue;
        }
        if (c.stored) {
            EXPECT_TRUE(result.has_value()) << result.error().display_text();
        } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().display_text(), c.text);
        }
        const auto connections = testing::scripted_connections();
        ASSERT_FALSE(connections.empty());
        for (const auto& entry : all_entries(connections)) {
            EXPECT_NE(entry, "KEY_REQUEST");
            if (c.outcome != "DECRYPTED " + password) {
                EXPECT_FALSE(entry.starts_with("DECRYPTED")) << entry;
            }
            // Not in clear text either, in any packet.
            EXPECT_EQ(entry.find(hex(password)), std::string::npos) << entry;
        }
        if (!c.outcome.empty()) {
            for (const auto& connection : connections) {
                std::string entries;
                for (const auto& entry : connection) {
                    entries += entry + "\n";
                }
                EXPECT_NE(std::find(connection.begin(), connection.end(), c.outcome),
                          connection.end())
                    << entries;
            }
        }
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

TEST(SubmitToScriptedServer, VerifyCaGivesThePasswordToNoHolderOfATrustedCertificate)
{
    // The impostor holds a certificate for "localhost" from a CA that the client trusts.
    const std::string ca = testing::scripted_setting("tls_ca");
    std::string trust;
    if (testing::running_under_wine()) {
        // Wine's crypt32 cannot use a CA file; the store holds the CA instead.
        if (!testing::trust_root_certificate(ca)) {
            GTEST_SKIP() << "the CA cannot be added to the store";
        }
    } else {
        trust = "&ssl_ca=" + ca;
    }
    const std::string password = "secret";
    const std::string port = std::to_string(testing::scripted_port("tls_caching_sha2"));
    struct Case {
        std::string name;
        std::string host;
        std::string mode;
        std::string failure; // display text; empty when the login succeeds
    };
    const std::vector<Case> cases = {
        // The certificate is valid but not for the address connected to: any holder of a
        // certificate from the CA could show it.
        {"verify_ca", "127.0.0.1", "verify_ca", k_rsa_refused},
        {"verify_ca, the certificate's own name", "localhost", "verify_ca", k_rsa_refused},
        // The certificate names the host: the server is the one named, and gets the password.
        {"verify_identity", "localhost", "verify_identity", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::clear_scripted_log();
        const auto result = submit_device_record(
            sample_record(), "mysql://tester:" + password + "@" + c.host + ":" + port +
                                 "/inventario?pool_min=1&ssl_mode=" + c.mode + trust);
        const auto entries = all_entries(testing::scripted_connections());
        const bool password_sent = std::find(entries.begin(), entries.end(),
                                             "RECEIVED " + hex(password + '\0')) != entries.end();
        if (c.failure.empty()) {
            EXPECT_TRUE(result.has_value()) << result.error().display_text();
            EXPECT_TRUE(password_sent);
            continue;
        }
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().display_text(), c.failure);
        EXPECT_FALSE(password_sent);
        for (const auto& entry : entries) {
            EXPECT_EQ(entry.find(hex(password)), std::string::npos) << entry;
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

// What call returns, run on a thread of its own; one that outlives its bound fails the test by
// the name given and ends the test program, as a call blocked in the library cannot be taken back.
template <typename Call>
std::invoke_result_t<Call> within(std::string_view name, std::chrono::milliseconds bound, Call call)
{
    std::packaged_task<std::invoke_result_t<Call>()> task{std::move(call)};
    auto result = task.get_future();
    std::thread{std::move(task)}.detach();
    if (result.wait_for(bound) != std::future_status::ready) {
        ADD_FAILURE() << name << " did not end within " << bound.count() << " ms";
        std::fflush(stdout);
        std::_Exit(EXIT_FAILURE);
    }
    return result.get();
}

TEST(SubmitToScriptedServer, TheWholeLoginHasTwiceTheReadTimeout)
{
    // Each read of these logins is within read_timeout (1 s); the whole would take 20 s or more,
    // or never end. Inside TLS the bytes go through the TLS library's reads, not Connector/C's.
    // A byte every 0.9 s is cut by the login's end, not by the next byte or a read's own second.
    using std::chrono::milliseconds;
    const struct {
        std::string scenario;
        std::string tls;
        milliseconds limit;
    } cases[] = {
        {"trickle_greeting", "", milliseconds{5000}},
        {"sparse_greeting", "", milliseconds{2300}},
        {"endless_switch", "", milliseconds{5000}},
        {"tls_endless_switch", "&ssl_mode=required", milliseconds{5000}},
        {"tls_trickle_handshake", "&ssl_mode=required", milliseconds{5000}},
        {"tls_trickle_login", "&ssl_mode=required", milliseconds{5000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        testing::clear_scripted_log();
        const auto start = std::chrono::steady_clock::now();
        const auto result = within(c.scenario, c.limit + milliseconds{10000}, [&c] {
            return submit_device_record(
                sample_record(), scripted_url(c.scenario, "pool_min=1&read_timeout=1" + c.tls));
        });
        const auto took = std::chrono::steady_clock::now() - start;
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().display_text(),
                  "IoError { the login took longer than 2 s (2 times read_timeout) }");
        EXPECT_LT(took, c.limit);
        std::cout << c.scenario << ": cut after "
                  << std::chrono::duration_cast<milliseconds>(took).count() << " ms";
        if (c.scenario.ends_with("endless_switch")) {
            const auto entries = all_entries(testing::scripted_connections());
            const auto switches =
                std::find_if(entries.begin(), entries.end(),
                             [](const std::string& e) { return e.starts_with("SWITCHES "); });
            ASSERT_NE(switches, entries.end());
            std::cout << ", " << *switches << " answered";
        }
        std::cout << "\n";
    }
}

// Copies of the planted library in the working directory, a PATH folder, the plugin folder and
// one to load on purpose; the working directory and the variables are restored at the end.
class PlantedLibraries {
public:
    PlantedLibraries()
    {
        const auto library = testing::test_bin_folder() / testing::planted_library_name();
        for (const char* folder : {"work", "path", "plugins", "probe"}) {
            std::filesystem::create_directories(root_.path() / folder);
            std::filesystem::copy_file(library,
                                       root_.path() / folder / testing::planted_library_name());
        }
        std::filesystem::current_path(root_.path() / "work");
    }
    ~PlantedLibraries() { std::filesystem::current_path(previous_folder_); }

    std::filesystem::path marker() const { return root_.path() / "marker"; }
    std::filesystem::path probe() const
    {
        return root_.path() / "probe" / testing::planted_library_name();
    }

private:
    testing::TempFolder root_;
    std::filesystem::path previous_folder_ = std::filesystem::current_path();
    testing::ScopedEnvironment path_{"PATH", (root_.path() / "path").string() +
                                                 testing::path_separator() +
                                                 testing::get_environment("PATH").value_or("")};
    testing::ScopedEnvironment plugin_dir_{"MARIADB_PLUGIN_DIR",
                                           (root_.path() / "plugins").string()};
    testing::ScopedEnvironment marker_{"INVENTARIO_PLANTED_MARKER", marker().string()};
};

TEST(SubmitToScriptedServer, NoLibraryIsLoadedForAMethodThatTheServerNames)
{
    const PlantedLibraries planted;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"evil_greeting", "ClientError { Unknown authentication protocol: `evilplug` }"},
        // Connector/C keeps no trace of the name that a switch asked for.
        {"evil_switch", k_switch_refused},
    };
    for (const auto& [scenario, text] : cases) {
        SCOPED_TRACE(scenario);
        const auto result = submit_device_record(sample_record(), scripted_url(scenario));
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().display_text(), text);
        EXPECT_FALSE(std::filesystem::exists(planted.marker()));
    }
    // The planted copies are real libraries that do leave their mark when loaded.
    ASSERT_TRUE(testing::load_library(planted.probe()));
    EXPECT_TRUE(std::filesystem::exists(planted.marker()));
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
            EXPECT_EQ(result.error().kind, SubmissionErrorKind::client);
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
