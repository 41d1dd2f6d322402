#include "test_server.h"

#include <mysql.h>

#include "connector/connection.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>

namespace inventario::testing {
namespace {

struct ResultFreer {
    void operator()(MYSQL_RES* result) const { mysql_free_result(result); }
};
using unique_result = std::unique_ptr<MYSQL_RES, ResultFreer>;

std::map<std::string, std::string> read_settings(const char* variable)
{
    const char* file = std::getenv(variable);
    if (file == nullptr || *file == '\0') {
        throw std::runtime_error(
            std::string("$") + variable +
            " is not set; run this test through ctest, which starts the servers");
    }
    std::ifstream in(file);
    if (!in) {
        throw std::runtime_error(std::string("cannot read ") + file + " (from $" + variable + ")");
    }
    std::map<std::string, std::string> settings;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (auto equals = line.find('='); equals != std::string::npos) {
            settings[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return settings;
}

std::string setting(const std::map<std::string, std::string>& settings, const std::string& key,
                    const char* file_variable)
{
    auto found = settings.find(key);
    if (found == settings.end()) {
        throw std::runtime_error("no " + key + " in the file named by $" + file_variable);
    }
    return found->second;
}

Connection admin_connection(const TestServer& server)
{
    Connection mysql(mysql_init(nullptr));
    if (!mysql) {
        throw std::runtime_error("mysql_init failed");
    }
    unsigned int protocol = MYSQL_PROTOCOL_TCP;
    mysql_options(mysql.get(), MYSQL_OPT_PROTOCOL, &protocol);
    mysql_options(mysql.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (mysql_real_connect(mysql.get(), server.host.c_str(), server.admin_user.c_str(),
                           server.admin_password.c_str(), nullptr,
                           static_cast<unsigned int>(server.port), nullptr, 0) == nullptr) {
        throw std::runtime_error("admin connection to " + server.host + ":" +
                                 std::to_string(server.port) +
                                 " failed: " + mysql_error(mysql.get()));
    }
    return mysql;
}

// Each log line escapes backslash, line feed, carriage return and tab with a backslash.
std::string unescaped(std::string_view line)
{
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\' || i + 1 == line.size()) {
            text += line[i];
            continue;
        }
        switch (line[++i]) {
        case 'n':
            text += '\n';
            break;
        case 'r':
            text += '\r';
            break;
        case 't':
            text += '\t';
            break;
        default:
            text += line[i];
            break;
        }
    }
    return text;
}

// The server's last line of a connection's log, written once that connection has ended.
constexpr std::string_view k_end_of_connection = "END";
constexpr std::string_view k_still_open = "STILL OPEN";

} // namespace

std::string percent_encoded(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : text) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 0xF];
        }
    }
    return encoded;
}

TestServer test_server()
{
    constexpr const char* variable = "INVENTARIO_TEST_SERVER";
    auto settings = read_settings(variable);
    TestServer server;
    server.host = setting(settings, "host", variable);
    server.port = std::stoi(setting(settings, "port", variable));
    server.admin_user = setting(settings, "admin_user", variable);
    server.admin_password = setting(settings, "admin_password", variable);
    server.database = setting(settings, "database", variable);
    server.insert_user = setting(settings, "insert_user", variable);
    server.insert_password = setting(settings, "insert_password", variable);
    server.nine_user = setting(settings, "nine_user", variable);
    server.nine_password = setting(settings, "nine_password", variable);
    server.tls_user = setting(settings, "tls_user", variable);
    server.tls_password = setting(settings, "tls_password", variable);
    server.tls_ca = setting(settings, "tls_ca", variable);
    server.other_ca = setting(settings, "other_ca", variable);
    return server;
}

std::string database_url(const TestServer& server, std::string_view user, std::string_view password,
                         std::string_view database, std::string_view query)
{
    std::string url = "mysql://" + percent_encoded(user) + ":" + percent_encoded(password) + "@" +
                      server.host + ":" + std::to_string(server.port) + "/" +
                      percent_encoded(database);
    if (!query.empty()) {
        url += "?";
        url += query;
    }
    return url;
}

std::vector<std::vector<std::string>> admin_query(const TestServer& server, std::string_view sql)
{
    auto mysql = admin_connection(server);
    if (mysql_real_query(mysql.get(), sql.data(), sql.size()) != 0) {
        throw std::runtime_error("admin query `" + std::string(sql) +
                                 "' failed: " + mysql_error(mysql.get()));
    }
    unique_result result(mysql_store_result(mysql.get()));
    std::vector<std::vector<std::string>> rows;
    if (!result) {
        if (mysql_field_count(mysql.get()) != 0) {
            throw std::runtime_error("admin query `" + std::string(sql) +
                                     "': reading its result failed: " + mysql_error(mysql.get()));
        }
        return rows;
    }
    unsigned int columns = mysql_num_fields(result.get());
    while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
        unsigned long* lengths = mysql_fetch_lengths(result.get());
        auto& values = rows.emplace_back();
        for (unsigned int i = 0; i < columns; ++i) {
            if (row[i] == nullptr) {
                throw std::runtime_error("admin query `" + std::string(sql) +
                                         "' returned NULL in column " + std::to_string(i + 1));
            }
            values.emplace_back(row[i], lengths[i]);
        }
    }
    return rows;
}

int open_connections(const TestServer& server, std::string_view user)
{
    auto mysql = admin_connection(server);
    std::string escaped(user.size() * 2 + 1, '\0');
    escaped.resize(mysql_real_escape_string(mysql.get(), escaped.data(), user.data(), user.size()));
    std::string sql = "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = '" +
                      escaped + "' AND ID <> CONNECTION_ID()";
    if (mysql_real_query(mysql.get(), sql.data(), sql.size()) != 0) {
        throw std::runtime_error("counting connections failed: " +
                                 std::string(mysql_error(mysql.get())));
    }
    unique_result result(mysql_store_result(mysql.get()));
    MYSQL_ROW row = result ? mysql_fetch_row(result.get()) : nullptr;
    if (row == nullptr || row[0] == nullptr) {
        throw std::runtime_error("counting connections returned no row");
    }
    return std::stoi(row[0]);
}

int wait_for_open_connections(const TestServer& server, std::string_view user, int expected)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int count = open_connections(server, user);
    while (count != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        count = open_connections(server, user);
    }
    return count;
}

void clear_devices(const TestServer& server)
{
    admin_query(server, "DELETE FROM `" + server.database + "`.devices");
}

std::string device_column_list()
{
    std::string list;
    for (std::string_view column : k_device_columns) {
        list.append(list.empty() ? "" : ", ").append(column);
    }
    return list;
}

std::vector<std::vector<std::string>> stored_devices(const TestServer& server,
                                                     const std::vector<std::string>& extra)
{
    std::string sql = "SELECT " + device_column_list();
    for (const std::string& expression : extra) {
        sql += ", " + expression;
    }
    sql += " FROM `" + server.database + "`.devices ORDER BY id";
    return admin_query(server, sql);
}

int scripted_port(std::string_view scenario)
{
    constexpr const char* variable = "INVENTARIO_SCRIPTED_SERVER";
    return std::stoi(setting(read_settings(variable), std::string(scenario), variable));
}

std::string scripted_setting(std::string_view key)
{
    constexpr const char* variable = "INVENTARIO_SCRIPTED_SERVER";
    return setting(read_settings(variable), std::string(key), variable);
}

std::filesystem::path scripted_log_dir()
{
    constexpr const char* variable = "INVENTARIO_SCRIPTED_SERVER";
    return setting(read_settings(variable), "log_dir", variable);
}

void clear_scripted_log()
{
    for (const auto& entry : std::filesystem::directory_iterator(scripted_log_dir())) {
        if (entry.path().extension() == ".log") {
            std::filesystem::remove(entry.path());
        }
    }
}

std::vector<std::vector<std::string>> scripted_connections()
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(scripted_log_dir())) {
        if (entry.path().extension() == ".log") {
            files.push_back(entry.path());
        }
    }
    // The names hold the accept number with leading zeros, so they sort in accept order.
    std::sort(files.begin(), files.end());

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::vector<std::vector<std::string>> connections;
    for (const auto& file : files) {
        for (;;) {
            std::ifstream in(file, std::ios::binary);
            std::vector<std::string> entries;
            bool ended = false;
            for (std::string line; std::getline(in, line);) {
                if (line == k_end_of_connection) {
                    ended = true;
                    break;
                }
                entries.push_back(unescaped(line));
            }
            if (ended || std::chrono::steady_clock::now() >= deadline) {
                if (!ended) {
                    entries.emplace_back(k_still_open);
                }
                connections.push_back(std::move(entries));
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    return connections;
}

} // namespace inventario::testing
