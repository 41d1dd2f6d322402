// Helpers for tests that talk to a database server: the MariaDB server that the test run starts
// (fixture "mariadb", its settings in the file named by $INVENTARIO_TEST_SERVER) and the scripted
// MySQL-protocol server (fixture "scripted_mysql", $INVENTARIO_SCRIPTED_SERVER). Failures throw
// std::runtime_error, which GoogleTest reports as a failed test.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace inventario::testing {

// The test run's MariaDB server. The admin account may do anything over TCP; the insert
// account may only INSERT into database.devices (and into inventario_badcol.devices, whose table
// lacks the column user_name, into inventario_narrow.devices, whose user_name holds at most 8
// characters, and into inventario_notable, which has no table devices); the nine account has the
// insert account's rights on database.devices and at most 9 connections.
struct TestServer {
    std::string host;
    int port = 0;
    std::string admin_user;
    std::string admin_password;
    std::string database;
    std::string insert_user;
    std::string insert_password;
    std::string nine_user;
    std::string nine_password;
    // The TLS account, which the server lets in over TLS only; the server's certificate names only
    // "localhost" and leads to tls_ca; other_ca is a CA that signed nothing of the server's.
    std::string tls_user;
    std::string tls_password;
    std::string tls_ca;
    std::string other_ca;
};

// Reads the server's settings from the file that $INVENTARIO_TEST_SERVER names.
TestServer test_server();

// The text with every byte but the URL Standard's unreserved ones percent-encoded: a user,
// password, database or parameter value (a file's path) as a URL carries it whatever it holds.
std::string percent_encoded(std::string_view text);

// A mysql:// URL for the server's host and port; user, password and database are
// percent-encoded, and query (without the "?") is appended as given when not empty.
std::string database_url(const TestServer& server, std::string_view user, std::string_view password,
                         std::string_view database, std::string_view query = "");

// Runs one statement as the admin account, on a connection of its own, and returns the rows of
// its result (none for a statement without one). A NULL field throws: select
// ISNULL(column) to look at one.
std::vector<std::vector<std::string>> admin_query(const TestServer& server, std::string_view sql);

// The number of connections that the server holds open for the account, not counting the admin's
// own connection that asks.
int open_connections(const TestServer& server, std::string_view user);

// A connection closed by the client ends on the server a moment later: waits up to about two
// seconds for open_connections to reach expected, and returns the last count seen.
int wait_for_open_connections(const TestServer& server, std::string_view user, int expected);

// Deletes every row of database.devices.
void clear_devices(const TestServer& server);

// The columns of devices that a DeviceRecord fills, in the record's order.
inline constexpr std::array<std::string_view, 11> k_device_columns = {
    "cpu_name",
    "memories_sizes",
    "total_memory",
    "sizes_string",
    "total_disk",
    "computersystem_model",
    "computersystem_name",
    "computersystem_username",
    "computersystem_manufacturer",
    "computersystem_systemtype",
    "user_name",
};

// k_device_columns as the column list of a statement: "cpu_name, memories_sizes, ...".
std::string device_column_list();

// The rows of database.devices in the order they were stored, each the k_device_columns values
// followed by those of the extra expressions (such as "ISNULL(user_name)").
std::vector<std::vector<std::string>> stored_devices(const TestServer& server,
                                                     const std::vector<std::string>& extra = {});

// The scripted MySQL-protocol server: one loopback port per scenario (see
// scripted_mysql_server.py), read from the file that $INVENTARIO_SCRIPTED_SERVER names.
int scripted_port(std::string_view scenario);

// A line of the scripted server's settings, such as "rsa_public_key" (the PEM file of the key that
// "rsa_key_request" holds) or "other_public_key" (a key that it does not hold).
std::string scripted_setting(std::string_view key);

// Where the scenarios "recording" and "old_server" write one log file per connection that they
// accepted. A test
// removes the files (clear_scripted_log) before the case whose connections it then reads.
std::filesystem::path scripted_log_dir();

// Removes every connection log of the "recording" scenario.
void clear_scripted_log();

// The connections that "recording" and "old_server" accepted since the last clear, in accept order,
// each as the list of what the client sent: "LOGIN user=<name> database=<name>" first, then one
// entry per command, such as "COM_PING", "COM_QUERY <text>", "COM_STMT_PREPARE <text>",
// "COM_STMT_EXECUTE <parameters>", "COM_RESET_CONNECTION", "COM_CHANGE_USER user=<name>
// charset=<number>", "COM_QUIT". Waits up to about two
// seconds for the server to finish with connections that the client has already closed; one
// still open after that ends its list with the entry "STILL OPEN".
std::vector<std::vector<std::string>> scripted_connections();

} // namespace inventario::testing
