// The test run's MariaDB server is what the server tests take it for: the insert account can add
// rows and do nothing else, and the nine account gets nine connections and no tenth.
#include "test_server.h"

#include <gtest/gtest.h>
#include <mysql.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "connector/connection.h"

namespace inventario::testing {
namespace {

// A connection attempt; mysql_errno() of the handle tells whether it was refused.
Connection connect(const TestServer& server, const std::string& user, const std::string& password,
                   const char* database)
{
    Connection mysql(mysql_init(nullptr));
    unsigned int protocol = MYSQL_PROTOCOL_TCP;
    mysql_options(mysql.get(), MYSQL_OPT_PROTOCOL, &protocol);
    mysql_options(mysql.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_real_connect(mysql.get(), server.host.c_str(), user.c_str(), password.c_str(), database,
                       static_cast<unsigned int>(server.port), nullptr, 0);
    return mysql;
}

using Values = std::array<std::string, k_device_columns.size()>;

// An INSERT of one row of devices with a placeholder per column.
std::string insert_statement()
{
    std::string placeholders;
    for (std::size_t i = 0; i < k_device_columns.size(); ++i) {
        placeholders += i == 0 ? "?" : ", ?";
    }
    return "INSERT INTO devices (" + device_column_list() + ") VALUES (" + placeholders + ")";
}

// Runs the prepared INSERT with the values; returns mysql_stmt_errno (0 on success).
unsigned int insert_row(MYSQL* mysql, const Values& values)
{
    Statement stmt(mysql_stmt_init(mysql));
    const std::string insert = insert_statement();
    if (mysql_stmt_prepare(stmt.get(), insert.data(), insert.size()) != 0) {
        return mysql_stmt_errno(stmt.get());
    }
    std::array<MYSQL_BIND, k_device_columns.size()> binds{};
    std::array<unsigned long, k_device_columns.size()> lengths{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        lengths[i] = values[i].size();
        binds[i].buffer_type = MYSQL_TYPE_STRING;
        binds[i].buffer = const_cast<char*>(values[i].data());
        binds[i].buffer_length = lengths[i];
        binds[i].length = &lengths[i];
    }
    if (mysql_stmt_bind_param(stmt.get(), binds.data()) != 0 ||
        mysql_stmt_execute(stmt.get()) != 0) {
        return mysql_stmt_errno(stmt.get());
    }
    return 0;
}

class ServerSmokeTest : public ::testing::Test {
protected:
    void SetUp() override { clear_devices(server); }

    TestServer server = test_server();
};

TEST_F(ServerSmokeTest, InsertAccountAddsRowsWithTextAsGiven)
{
    auto mysql =
        connect(server, server.insert_user, server.insert_password, server.database.c_str());
    ASSERT_EQ(mysql_errno(mysql.get()), 0u) << mysql_error(mysql.get());
    EXPECT_EQ(wait_for_open_connections(server, server.insert_user, 1), 1);

    Values values = {"Intel(R) Core(TM) i5", "",      "8 GB",      "512 GB", "512 GB",
                     "Model \"X\"",          "PC-01", "DOM\\josé", "Dell",   "x64-based PC",
                     "María O'Brien"};
    ASSERT_EQ(insert_row(mysql.get(), values), 0u) << mysql_error(mysql.get());

    auto rows = stored_devices(server, {"id > 0", "created_at IS NOT NULL"});
    ASSERT_EQ(rows.size(), 1u);
    std::vector<std::string> expected(values.begin(), values.end());
    expected.insert(expected.end(), {"1", "1"});
    EXPECT_EQ(rows[0], expected);

    mysql.reset();
    EXPECT_EQ(wait_for_open_connections(server, server.insert_user, 0), 0);
}

TEST_F(ServerSmokeTest, InsertAccountCanNeitherReadNorDelete)
{
    auto mysql =
        connect(server, server.insert_user, server.insert_password, server.database.c_str());
    ASSERT_EQ(mysql_errno(mysql.get()), 0u) << mysql_error(mysql.get());
    for (std::string sql : {"SELECT * FROM devices", "DELETE FROM devices", "DROP TABLE devices"}) {
        SCOPED_TRACE(sql);
        EXPECT_NE(mysql_real_query(mysql.get(), sql.data(), sql.size()), 0);
        EXPECT_EQ(mysql_errno(mysql.get()), 1142u) << mysql_error(mysql.get()); // command denied
    }
}

TEST_F(ServerSmokeTest, FaultyDatabasesFailTheInsert)
{
    struct Case {
        const char* database;
        unsigned int error;
    };
    for (auto [database, error] : {Case{"inventario_notable", 1146u},   // no such table
                                   Case{"inventario_badcol", 1054u}}) { // unknown column
        SCOPED_TRACE(database);
        auto mysql = connect(server, server.insert_user, server.insert_password, database);
        ASSERT_EQ(mysql_errno(mysql.get()), 0u) << mysql_error(mysql.get());
        EXPECT_EQ(insert_row(mysql.get(), {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}),
                  error);
    }
}

TEST_F(ServerSmokeTest, WrongPasswordIsRefused)
{
    auto mysql = connect(server, server.insert_user, server.insert_password + "x", nullptr);
    EXPECT_EQ(mysql_errno(mysql.get()), 1045u) << mysql_error(mysql.get()); // access denied
}

TEST_F(ServerSmokeTest, NineAccountGetsNineConnections)
{
    std::vector<Connection> connections;
    for (int i = 0; i < 9; ++i) {
        connections.push_back(
            connect(server, server.nine_user, server.nine_password, server.database.c_str()));
        ASSERT_EQ(mysql_errno(connections.back().get()), 0u)
            << mysql_error(connections.back().get());
    }
    auto tenth = connect(server, server.nine_user, server.nine_password, server.database.c_str());
    EXPECT_EQ(mysql_errno(tenth.get()), 1226u) << mysql_error(tenth.get()); // user limit reached
    EXPECT_EQ(wait_for_open_connections(server, server.nine_user, 9), 9);
    connections.clear();
    tenth.reset();
    EXPECT_EQ(wait_for_open_connections(server, server.nine_user, 0), 0);
}

// The scripted server logs, connection by connection, what a Connector/C client sends.
TEST(ScriptedServer, RecordingLogsEachCommandOfEachConnection)
{
    clear_scripted_log();
    TestServer server;
    server.host = "127.0.0.1";
    server.port = scripted_port("recording");
    for (const char* database : {"inventario", "other"}) {
        auto mysql = connect(server, "someone", "anything", database);
        ASSERT_EQ(mysql_errno(mysql.get()), 0u) << mysql_error(mysql.get());
        if (std::string_view(database) == "inventario") {
            EXPECT_EQ(mysql_ping(mysql.get()), 0);
            EXPECT_EQ(insert_row(mysql.get(), {"a", "", "O'Brien \"x\"", "d", "e", "f", "g", "h",
                                               "i", "j", "línea\nnueva"}),
                      0u);
            EXPECT_EQ(mysql_reset_connection(mysql.get()), 0);
        }
    }
    std::vector<std::vector<std::string>> expected = {
        {"LOGIN user=someone database=inventario charset=45", "COM_PING",
         "COM_STMT_PREPARE " + insert_statement(),
         R"(COM_STMT_EXECUTE 254:"a" 254:"" 254:"O'Brien \"x\"" 254:"d" 254:"e" 254:"f" )"
         R"(254:"g" 254:"h" 254:"i" 254:"j" 254:"línea)"
         "\n"
         R"(nueva")",
         "COM_STMT_CLOSE", "COM_RESET_CONNECTION", "COM_QUIT"},
        {"LOGIN user=someone database=other charset=45", "COM_QUIT"}};
    EXPECT_EQ(scripted_connections(), expected);
    clear_scripted_log();
    EXPECT_TRUE(scripted_connections().empty());
}

TEST(DatabaseUrl, EncodesAccountAndDatabase)
{
    TestServer server;
    server.host = "127.0.0.1";
    server.port = 3307;
    EXPECT_EQ(database_url(server, "a@b", "p:/?#%", "db 1", "pool_min=0"),
              "mysql://a%40b:p%3A%2F%3F%23%25@127.0.0.1:3307/db%201?pool_min=0");
    EXPECT_EQ(database_url(server, "u", "p", ""), "mysql://u:p@127.0.0.1:3307/");
}

} // namespace
} // namespace inventario::testing
