/*
 * Tests submit_device_record against a real test server, against a scripted server, and with no
 * server at all. Each real-server case builds a URL from an account, a database and optional query
 * text, then submits sample_record(). It then checks either the stored rows or the error's kind,
 * detail and display text, and confirms that the account has no connection left open. Server-wide
 * variables are changed only through GlobalSetting, which puts the old value back when its scope
 * ends, so every loop iteration starts from the server's own settings.
 */
#include "submission/submit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "submission_probe.h"
#include "test_server.h"

namespace inventario {
namespace {

using testing::TestServer;

TEST_F(SubmitToServer, StoresTheRecordAsOneRowExactlyAsGiven)
{
    const DeviceRecord record = sample_record();
    // The same record is submitted once with no options and once with pool_min=0, and the stored
    // row must be identical both times.
    for (const std::string query : {"", "pool_min=0"}) {
        SCOPED_TRACE(query);
        // The table is emptied on each pass so that the check for exactly one row counts only this
        // submission.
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

// Describes one rejected submission: the URL parts to use, plus the error kind and the start of
// the detail text it must produce.
struct FailureCase {
    std::string name;
    std::string user;
    std::string password;
    std::string database;
    std::string query;
    DatabaseErrorKind kind;
    std::string detail_prefix;
};

TEST_F(SubmitToServer, ReportsEachFailureAndLeavesNothingBehind)
{
    // Only a prefix of each detail is compared, so the text after the quoted account name is not
    // pinned. Two different databases yield 1044 and 1049 depending on whether the account is the
    // insert user or the admin.
    const std::vector<FailureCase> cases = {
        {"wrong password", server.insert_user, server.insert_password + "x", server.database, "",
         DatabaseErrorKind::server, "ERROR 1045 (28000): Access denied for user '"},
        {"unknown database", server.insert_user, server.insert_password, "inventario_nowhere", "",
         DatabaseErrorKind::server, "ERROR 1044 (42000): Access denied for user '"},
        {"no database", server.insert_user, server.insert_password, "", "",
         DatabaseErrorKind::server, "ERROR 1046 (3D000): No database selected"},
        {"missing table", server.insert_user, server.insert_password, "inventario_notable", "",
         DatabaseErrorKind::server,
         "ERROR 1146 (42S02): Table 'inventario_notable.devices' doesn't exist"},
        {"missing column", server.insert_user, server.insert_password, "inventario_badcol", "",
         DatabaseErrorKind::server, "ERROR 1054 (42S22): Unknown column 'user_name'"},
        {"tenth connection refused", server.nine_user, server.nine_password, server.database, "",
         DatabaseErrorKind::server,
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
        // The password must not appear in the displayed text. No case here has an empty password,
        // which matters because find of an empty string would return 0 and fail this check.
        EXPECT_EQ(result.error().display_text().find(c.password), std::string::npos);
        // The count must stay "0": no failing case may leave a row behind, whatever stage it fails
        // at.
        EXPECT_EQ(count_rows(server), "0");
        expect_no_connection_left(c.user);
    }
}

// Sets a global variable of the test server and puts the old value back when it ends. New
// connections see the change; the server tests of one tree take turns, so no other test does.
class GlobalSetting {
public:
    // Reads the current global value before changing anything. If that query returns no row, at()
    // throws before set runs, so nothing is left to restore.
    GlobalSetting(const TestServer& server, std::string name, const std::string& value)
        : server_{server}, name_{std::move(name)}
    {
        old_ = testing::admin_query(server_, "SELECT @@GLOBAL." + name_).at(0).at(0);
        set(value);
    }
    GlobalSetting(const GlobalSetting&) = delete;
    GlobalSetting& operator=(const GlobalSetting&) = delete;
    // The old value is restored with the same quoting rule, so a numeric old value such as 1 goes
    // back unquoted.
    ~GlobalSetting() { set(old_); }

private:
    void set(const std::string& value)
    {
        // A value made only of digits is sent bare and anything else is quoted. For example, "0"
        // becomes SET GLOBAL autocommit = 0, while "" becomes sql_mode = '' because the empty
        // check sends it quoted.
        const bool number =
            !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
        testing::admin_query(server_,
                             "SET GLOBAL " + name_ + " = " + (number ? value : "'" + value + "'"));
    }

    // The server is held by reference, so it must outlive the setting.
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
        // Declared inside the loop, so each case's change is still in force while the rows are
        // read and is undone before the next case starts.
        const GlobalSetting setting{server, c.variable, c.value};
        const auto result = submit_device_record(
            record, testing::database_url(server, server.insert_user, server.insert_password,
                                          server.database));
        EXPECT_TRUE(result.has_value()) << result.error().display_text();
        // The rows are read in a separate admin session, so a row the insert left uncommitted
        // under autocommit off or an open transaction would not be counted.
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
        // The same 1406 text is expected under all three modes, so the outcome must not depend on
        // the server's global sql_mode.
        EXPECT_EQ(
            result.error().display_text(),
            "ServerError { ERROR 1406 (22001): Data too long for column 'user_name' at row 1 }");
        EXPECT_EQ(testing::admin_query(server, "SELECT COUNT(*) FROM inventario_narrow.devices")
                      .at(0)
                      .at(0),
                  "0");
        // The check runs even after a rejected insert, so a failure path that kept its connection
        // open would be caught here.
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

// No server listens for these URLs. The empty one fails to parse, and the second names port 1 but
// must fail on pool_min above pool_max before any connection is tried.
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

TEST(SubmitToScriptedServer, ARefusedCommitIsTheFailure)
{
    // Clearing the log first makes the single recorded connection belong to this submission alone.
    testing::clear_scripted_log();
    const auto result =
        submit_device_record(sample_record(), scripted_url("commit_refused", "pool_min=1"));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().display_text(),
              "ServerError { ERROR 1180 (HY000): Got error 1 \"Operation not permitted\" during "
              "COMMIT }");
    // The scripted server must have seen exactly one connection, so the refused commit is reported
    // without a second attempt on another connection.
    const auto connections = testing::scripted_connections();
    ASSERT_EQ(connections.size(), 1u);
    const auto& entries = connections[0];
    const auto execute = std::find_if(entries.begin(), entries.end(), [](const std::string& e) {
        return e.starts_with("COM_STMT_EXECUTE ");
    });
    ASSERT_NE(execute, entries.end());
    // This check comes before execute[1] is read, so a log that ends at the execute fails the test
    // instead of reading past the end.
    ASSERT_NE(execute + 1, entries.end());
    // COMMIT must follow the statement execute directly, so the reported 1180 error comes from the
    // commit of this insert.
    EXPECT_EQ(execute[1], "COM_QUERY COMMIT");
}

} // namespace
} // namespace inventario
