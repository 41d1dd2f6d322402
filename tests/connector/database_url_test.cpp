#include "connector/database_url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace inventario {
namespace {

using namespace std::string_literals;

struct OptionsCase {
    std::string url;
    std::string host;
    std::string connect_host;
    std::uint16_t port;
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::optional<std::string> database;
};

TEST(ParseDatabaseUrl, ConnectionOptions)
{
    using std::nullopt;
    const std::vector<OptionsCase> cases{
        {"mysql://inv:s3cret@db.example.org:3307/inventario", "db.example.org", "db.example.org",
         3307, "inv", "s3cret", "inventario"},
        {"MYSQL://inv:pw@host/inventario", "host", "host", 3306, "inv", "pw", "inventario"},
        {"mysql://u:p@[::1]/db", "[::1]", "::1", 3306, "u", "p", "db"},
        {"mysql://u:p@[0:0::ffff:10.0.0.1]:3310/db", "[::ffff:a00:1]", "::ffff:a00:1", 3310, "u",
         "p", "db"},
        // Reserved characters written percent-encoded come back decoded; "+" is not a space here.
        {"mysql://a%40b%3Ac:p%40%3A%2F%3F%23+x%25@h/inv%2Fent%3Fario", "h", "h", 3306, "a@b:c",
         "p@:/?#+x%", "inv/ent?ario"},
        {"mysql://Jos%C3%A9:contrase%C3%B1a@h/b%C3%A1se", "h", "h", 3306, "José", "contraseña",
         "báse"},
        // Decoded bytes that are not UTF-8 become U+FFFD.
        {"mysql://%FF:%C3%28@h/%E2%82", "h", "h", 3306, "\xEF\xBF\xBD", "\xEF\xBF\xBD(",
         "\xEF\xBF\xBD"},
        // Absent and empty parts are both nullopt.
        {"mysql://h", "h", "h", 3306, nullopt, nullopt, nullopt},
        {"mysql://@h/", "h", "h", 3306, nullopt, nullopt, nullopt},
        {"mysql://u:@h/", "h", "h", 3306, "u", nullopt, nullopt},
        {"mysql://:p@h/", "h", "h", 3306, nullopt, "p", nullopt},
        // Only the first path segment names the database.
        {"mysql://h/db/extra/parts", "h", "h", 3306, nullopt, nullopt, "db"},
        {"mysql://h//db", "h", "h", 3306, nullopt, nullopt, nullopt},
        {"mysql://h:/db?", "h", "h", 3306, nullopt, nullopt, "db"},
        {"mysql://h:0/db", "h", "h", 0, nullopt, nullopt, "db"},
    };
    for (const OptionsCase& c : cases) {
        SCOPED_TRACE(c.url);
        const auto options = parse_database_url(c.url);
        ASSERT_TRUE(options.has_value()) << options.error();
        EXPECT_EQ(options->host, c.host);
        EXPECT_EQ(options->connect_host, c.connect_host);
        EXPECT_EQ(options->port, c.port);
        EXPECT_EQ(options->user, c.user);
        EXPECT_EQ(options->password, c.password);
        EXPECT_EQ(options->database, c.database);
    }
}

struct ParametersCase {
    std::string query;
    std::int64_t pool_min;
    std::int64_t pool_max;
    bool check_health;
    bool reset_connection;
    unsigned read_timeout;
    unsigned write_timeout;
};

TEST(ParseDatabaseUrl, Parameters)
{
    const std::vector<ParametersCase> cases{
        {"", 10, 100, true, true, 60, 60},
        {"?", 10, 100, true, true, 60, 60},
        {"?&&", 10, 100, true, true, 60, 60},
        {"?pool_min=0&pool_max=1", 0, 1, true, true, 60, 60},
        {"?pool_min=%2B5&pool_max=0005", 5, 5, true, true, 60, 60},
        {"?pool_max=9223372036854775807", 10, 9223372036854775807, true, true, 60, 60},
        {"?check_health=false&reset_connection=false", 10, 100, false, false, 60, 60},
        {"?check_health=true&reset_connection=true", 10, 100, true, true, 60, 60},
        {"?read_timeout=0&write_timeout=4294967295", 10, 100, true, true, 0, 4294967295u},
        {"?read_timeout=%2B7&write_timeout=1", 10, 100, true, true, 7, 1},
        // The last of a repeated parameter wins, also over an earlier conflicting pool bound.
        {"?pool_min=1&pool_min=2&check_health=false&check_health=true", 2, 100, true, true, 60, 60},
        {"?pool_max=5&pool_min=7&pool_max=8", 7, 8, true, true, 60, 60},
        // Names and values are form-decoded.
        {"?pool%5Fmin=%33&check%5fhealth=f%61lse", 3, 100, false, true, 60, 60},
        {"?pool_min=3#pool_min=x", 3, 100, true, true, 60, 60},
    };
    for (const ParametersCase& c : cases) {
        const std::string url = "mysql://u:p@h/db" + c.query;
        SCOPED_TRACE(url);
        const auto options = parse_database_url(url);
        ASSERT_TRUE(options.has_value()) << options.error();
        EXPECT_EQ(options->pool_min, c.pool_min);
        EXPECT_EQ(options->pool_max, c.pool_max);
        EXPECT_EQ(options->check_health, c.check_health);
        EXPECT_EQ(options->reset_connection, c.reset_connection);
        EXPECT_EQ(options->read_timeout_seconds, c.read_timeout);
        EXPECT_EQ(options->write_timeout_seconds, c.write_timeout);
    }
}

TEST(ParseDatabaseUrl, UrlTexts)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "URL ParseError { relative URL without a base }"},
        {"localhost:3306/db", "URL scheme `localhost' is not supported"},
        {"mysql://h:70000/db", "URL ParseError { invalid port number }"},
        {"mysql://[::g]/db", "URL ParseError { invalid IPv6 address }"},
        {"mysql://h|x/db", "URL ParseError { invalid domain character }"},
        {"mysql://u:p@/db", "URL ParseError { empty host }"},
        {"MariaDB://u:p@h/db", "URL scheme `mariadb' is not supported"},
        {"postgres://u:p@h/db", "URL scheme `postgres' is not supported"},
        // Special schemes fail where their own host rules do, before the scheme is checked.
        {"http://1.2.3.256/", "URL ParseError { invalid IPv4 address }"},
        {"https://exa%mple.com/", "URL ParseError { invalid domain character }"},
        {"http://", "URL ParseError { empty host }"},
        {"wss://xn--a/db", "URL ParseError { invalid international domain name }"},
        {"file://h:3306/db", "URL ParseError { invalid domain character }"},
        {"HTTP://u:p@h:80/db", "URL scheme `http' is not supported"},
        {"http:h\\db", "URL scheme `http' is not supported"},
        {"file:///C:/x", "URL scheme `file' is not supported"},
        {"mysql:foo", "Invalid or incomplete connection URL"},
        {"mysql:/db", "Invalid or incomplete connection URL"},
        {"mysql:", "Invalid or incomplete connection URL"},
        {"mysql:///db", "Invalid or incomplete connection URL"},
        {"mysql://?pool_min=1", "Invalid or incomplete connection URL"},
        // Scheme and host are checked before the parameters.
        {"mysql:///db?bogus=1", "Invalid or incomplete connection URL"},
        {"mysql://h/db?bogus=1", "Unknown URL parameter `bogus'"},
        {"mysql://h/db?Pool_Min=1", "Unknown URL parameter `Pool_Min'"},
        {"mysql://h/db?pool_min", "Invalid value `' for URL parameter `pool_min'"},
        {"mysql://h/db?=1", "Unknown URL parameter `'"},
        {"mysql://h/db?a+b%21=1", "Unknown URL parameter `a b!'"},
        {"mysql://h/db?pool_min=ten", "Invalid value `ten' for URL parameter `pool_min'"},
        {"mysql://h/db?pool_min=1.5", "Invalid value `1.5' for URL parameter `pool_min'"},
        {"mysql://h/db?pool_min=+1+", "Invalid value ` 1 ' for URL parameter `pool_min'"},
        {"mysql://h/db?pool_min=-1", "Invalid value `-1' for URL parameter `pool_min'"},
        {"mysql://h/db?pool_min=9223372036854775808",
         "Invalid value `9223372036854775808' for URL parameter `pool_min'"},
        {"mysql://h/db?pool_max=%EF%BC%95", "Invalid value `５' for URL parameter `pool_max'"},
        {"mysql://h/db?pool_max=0", "Invalid value `0' for URL parameter `pool_max'"},
        {"mysql://h/db?pool_min=0&pool_max=-0", "Invalid value `-0' for URL parameter `pool_max'"},
        // An invalid value fails even where a later one would replace it.
        {"mysql://h/db?pool_max=x&pool_max=5", "Invalid value `x' for URL parameter `pool_max'"},
        {"mysql://h/db?check_health=TRUE", "Invalid value `TRUE' for URL parameter `check_health'"},
        {"mysql://h/db?reset_connection=1",
         "Invalid value `1' for URL parameter `reset_connection'"},
        {"mysql://h/db?read_timeout=-1", "Invalid value `-1' for URL parameter `read_timeout'"},
        {"mysql://h/db?write_timeout=4294967296",
         "Invalid value `4294967296' for URL parameter `write_timeout'"},
        {"mysql://h/db?read_timeout=1s", "Invalid value `1s' for URL parameter `read_timeout'"},
        {"mysql://h/db?pool_max=5", "Invalid pool constraints: pool_min (10) > pool_max (5)"},
        {"mysql://h/db?pool_min=101", "Invalid pool constraints: pool_min (101) > pool_max (100)"},
        {"mysql://h/db?pool_min=3&pool_max=2&bogus", "Unknown URL parameter `bogus'"},
    };
    for (const auto& [url, text] : cases) {
        SCOPED_TRACE(url);
        const auto options = parse_database_url(url);
        ASSERT_FALSE(options.has_value());
        EXPECT_EQ(options.error(), text);
    }
}

TEST(ParseDatabaseUrl, ErrorTextsShowNoAccount)
{
    // Each URL fails after its user information has been read.
    const std::vector<std::string> urls{
        "mysql://AcctName:Pa55word@h:99999/db",      "mysql://AcctName:Pa55word@[::1/db",
        "mysql://AcctName:Pa55word@h h/db",          "mysql://AcctName:Pa55word@/db",
        "mysql://AcctName:Pa55word@:1/db",           "mysql2://AcctName:Pa55word@h/db",
        "mysql://AcctName:Pa55word@/db?pool_min=1",  "mysql://AcctName:Pa55word@h/db?bogus=1",
        "mysql://AcctName:Pa55word@h/db?pool_min=x", "mysql://AcctName:Pa55word@h/db?pool_min=200",
    };
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        const auto options = parse_database_url(url);
        ASSERT_FALSE(options.has_value());
        EXPECT_EQ(options.error().find("AcctName"), std::string::npos) << options.error();
        EXPECT_EQ(options.error().find("Pa55word"), std::string::npos) << options.error();
    }
}

TEST(ParseDatabaseUrl, PasswordCutShortBySlashQuestionMarkOrHash)
{
    const std::string question_mark_or_hash =
        "URL ParseError { the password in database_url holds an unencoded ? or # }";
    const std::string elsewhere = "URL ParseError { the password in database_url holds an "
                                  "unencoded /, ? or # (or an @ after the host is not written "
                                  "%40) }";
    // Without the check these fail as an unknown parameter, a bad port or an IPv6 address, or
    // connect to the account name or a piece of the password as a host; the text shows none of
    // the account.
    const std::vector<std::pair<std::string, std::string>> cut_short{
        {"mysql://AcctName:Pa55#word@db.example.org/inventario", question_mark_or_hash},
        {"mysql://AcctName:12#34@db.example.org/inventario", question_mark_or_hash},
        {"mysql://AcctName:Pa55?word@db.example.org:3306/inventario", question_mark_or_hash},
        {"mysql://AcctName:?pool_min=1@db.example.org/inventario", question_mark_or_hash},
        {"mysql://AcctName:[#@[::1]/inventario", question_mark_or_hash},
        {"mysql://AcctName#@h", question_mark_or_hash},
        {"mysql://u:p#q@h/db", question_mark_or_hash},
        {"\t MySQL:/\n/AcctName:12#34@h/db", question_mark_or_hash},
        // "/": the host would be "Secretpart", or the account name with a port "Pa55".
        {"mysql://AcctName:Xy@Secretpart/rest@db.example.org/inventario", elsewhere},
        {"mysql://AcctName:Pa55/word@db.example.org/inventario", elsewhere},
        {"mysql://AcctName:1234/5678@db.example.org:3306/inventario?pool_min=1", elsewhere},
        {"mysql://AcctName:Pa55/@db.example.org/inventario", elsewhere},
        {"mysql://AcctName:/@h", elsewhere},
        // "?" or "#" after an "@" of the password: the host would be "Secretpart".
        {"mysql://AcctName:Xy@Secretpart?rest@db.example.org/inventario", elsewhere},
        {"mysql://AcctName:Xy@Secretpart#rest@db.example.org/inventario", elsewhere},
        // "/" before "?": the rest would be a parameter "word@h/db".
        {"mysql://AcctName:12/34?word@h/db", elsewhere},
        // An "@" after the host cannot be told from these: it must be written %40.
        {"mysql://u:p@h/db@x", elsewhere},
        {"mysql://h:1/db@x?bogus", elsewhere},
        {"mysql://u:p@h/db?ssl_ca=C:\\a@b\\ca.pem", elsewhere},
        {"mysql://u:p@h/db#a@b", elsewhere},
    };
    for (const auto& [url, text] : cut_short) {
        SCOPED_TRACE(url);
        const auto options = parse_database_url(url);
        ASSERT_FALSE(options.has_value());
        EXPECT_EQ(options.error(), text);
    }
    // An "@" in the password alone, or none after the authority, is no sign of a cut-short one.
    const std::vector<std::pair<std::string, std::string>> not_cut_short{
        {"mysql://u:p@h/db?bogus=a%40b", "Unknown URL parameter `bogus'"},
        {"mysql:h?x@y", "Invalid or incomplete connection URL"},
        {"postgres://h/db?x=@", "URL scheme `postgres' is not supported"},
        {"mysql://u:p@x@h:99999/db", "URL ParseError { invalid port number }"},
    };
    for (const auto& [url, expected] : not_cut_short) {
        SCOPED_TRACE(url);
        const auto options = parse_database_url(url);
        ASSERT_FALSE(options.has_value());
        EXPECT_EQ(options.error(), expected);
    }
    const auto options =
        parse_database_url("mysql://u:p%23q%3F%2F@x@h/db%40x?pool_min=1&ssl_ca=a%40b");
    ASSERT_TRUE(options.has_value()) << options.error();
    EXPECT_EQ(options->password, "p#q?/@x");
    EXPECT_EQ(options->host, "h");
    EXPECT_EQ(options->database, "db@x");
    EXPECT_EQ(options->ssl_ca, "a@b");
}

TEST(ParseDatabaseUrl, ANulInUserPasswordDatabaseOrAFileParameterIsRefused)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"mysql://Acct%00Name:p@h/db", "user"},
        {"mysql://u:Pa55%00word@h/db", "password"},
        {"mysql://u:Pa55\0word@h/db"s, "password"}, // the parser writes a raw NUL as %00
        {"mysql://u:p@h/inv%00entario", "database"},
        {"mysql://u:p@h/%00", "database"},
        // A file's path would name the file before the NUL: /etc/hostname.
        {"mysql://u:p@h/db?ssl_mode=verify_ca&ssl_ca=/etc/hostname%00.pem", "ssl_ca"},
        {"mysql://u:p@h/db?ssl_ca=/etc/hostname\0.pem"s, "ssl_ca"},
        {"mysql://u:p@h/db?ssl_ca=%00", "ssl_ca"},
        {"mysql://u:p@h/db?server_public_key=/etc/hostname%00.pem", "server_public_key"},
        {"mysql://u:p@h/db?server_public_key=key.pem%00", "server_public_key"},
    };
    for (const auto& [url, part] : cases) {
        SCOPED_TRACE(part);
        const auto options = parse_database_url(url);
        ASSERT_FALSE(options.has_value());
        EXPECT_EQ(options.error(), "URL ParseError { the " + part + " in database_url holds %00 }");
    }
    // Elsewhere in the path a NUL is no part of what the client is given.
    const auto options = parse_database_url("mysql://u:p@h/db/%00");
    ASSERT_TRUE(options.has_value()) << options.error();
    EXPECT_EQ(options->database, "db");
}

TEST(ParseDatabaseUrl, SecurityParameters)
{
    const std::vector<
        std::tuple<std::string, SslMode, std::optional<std::string>, std::optional<std::string>>>
        cases = {
            {"mysql://h/db", SslMode::disabled, std::nullopt, std::nullopt},
            {"mysql://h/db?ssl_mode=disabled", SslMode::disabled, std::nullopt, std::nullopt},
            {"mysql://h/db?ssl_mode=required", SslMode::required, std::nullopt, std::nullopt},
            {"mysql://h/db?ssl_mode=verify_ca&ssl_ca=C%3A%5Cca%20files%5Cca.pem",
             SslMode::verify_ca, "C:\\ca files\\ca.pem", std::nullopt},
            {"mysql://h/db?ssl_mode=verify_identity&server_public_key=/etc/key.pem",
             SslMode::verify_identity, std::nullopt, "/etc/key.pem"},
        };
    for (const auto& [url, mode, ca, key] : cases) {
        SCOPED_TRACE(url);
        const auto options = parse_database_url(url);
        ASSERT_TRUE(options.has_value()) << options.error();
        EXPECT_EQ(options->ssl_mode, mode);
        EXPECT_EQ(options->ssl_ca, ca);
        EXPECT_EQ(options->server_public_key, key);
    }
    const std::vector<std::pair<std::string, std::string>> failures = {
        {"mysql://h/db?ssl_mode=VERIFY_CA",
         "Invalid value `VERIFY_CA' for URL parameter `ssl_mode'"},
        {"mysql://h/db?ssl_mode=preferred",
         "Invalid value `preferred' for URL parameter `ssl_mode'"},
        {"mysql://h/db?ssl_mode", "Invalid value `' for URL parameter `ssl_mode'"},
        {"mysql://h/db?ssl_ca=", "Invalid value `' for URL parameter `ssl_ca'"},
        {"mysql://h/db?server_public_key",
         "Invalid value `' for URL parameter `server_public_key'"},
        {"mysql://h/db?ssl_capath=/etc", "Unknown URL parameter `ssl_capath'"},
    };
    for (const auto& [url, text] : failures) {
        SCOPED_TRACE(url);
        const auto options = parse_database_url(url);
        ASSERT_FALSE(options.has_value());
        EXPECT_EQ(options.error(), text);
    }
}

} // namespace
} // namespace inventario
