#include "submission/database_url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace inventario {
namespace {

struct ComponentsCase {
    std::string input;
    std::string scheme;
    std::string username;
    std::string password;
    std::optional<std::string> host;
    std::optional<std::uint16_t> port;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

TEST(ParseUrl, Components)
{
    using std::nullopt;
    const std::vector<ComponentsCase> cases{
        {"mysql://user:pass@host:3307/db?a=1#f", "mysql", "user", "pass", "host", 3307, "/db",
         "a=1", "f"},
        {"MySQL://H/DB", "mysql", "", "", "H", nullopt, "/DB", nullopt, nullopt},
        // The last "@" ends the user information, the first ":" splits it.
        {"mysql://a:b:c@d@h/", "mysql", "a", "b%3Ac%40d", "h", nullopt, "/", nullopt, nullopt},
        {"mysql://a@b:c@h/", "mysql", "a%40b", "c", "h", nullopt, "/", nullopt, nullopt},
        {"mysql://:p@h", "mysql", "", "p", "h", nullopt, "", nullopt, nullopt},
        {"mysql://u p;=[]^|:x@h/", "mysql", "u%20p%3B%3D%5B%5D%5E%7C", "x", "h", nullopt, "/",
         nullopt, nullopt},
        // Ports: leading zeros, an empty port, and no default-port elision for mysql.
        {"mysql://h:0003306/", "mysql", "", "", "h", 3306, "/", nullopt, nullopt},
        {"mysql://h:/db", "mysql", "", "", "h", nullopt, "/db", nullopt, nullopt},
        {"mysql://h:65535", "mysql", "", "", "h", 65535, "", nullopt, nullopt},
        // IPv6: compression of the first longest zero run, IPv4 in the last two pieces.
        {"mysql://[0:0::1]:3306/db", "mysql", "", "", "[::1]", 3306, "/db", nullopt, nullopt},
        {"mysql://[1:0:0:4:0:0:0:8]/", "mysql", "", "", "[1:0:0:4::8]", nullopt, "/", nullopt,
         nullopt},
        {"mysql://[1:0:2:0:0:3:0:0]/", "mysql", "", "", "[1:0:2::3:0:0]", nullopt, "/", nullopt,
         nullopt},
        {"mysql://[1:0:3:4:5:6:7:8]/", "mysql", "", "", "[1:0:3:4:5:6:7:8]", nullopt, "/", nullopt,
         nullopt},
        {"mysql://[::FFFF:192.168.0.1]/", "mysql", "", "", "[::ffff:c0a8:1]", nullopt, "/", nullopt,
         nullopt},
        // Opaque hosts keep their case and percent-encode controls and non-ASCII.
        {"mysql://Db.Example\x01\x7f\xC3\xB1/", "mysql", "", "", "Db.Example%01%7F%C3%B1", nullopt,
         "/", nullopt, nullopt},
        {"mysql:///db", "mysql", "", "", "", nullopt, "/db", nullopt, nullopt},
        // Paths: dot segments, percent-encoding, and "\" as an ordinary character.
        {"mysql://h/a/./b/../%2E%2e/c/.", "mysql", "", "", "h", nullopt, "/c/", nullopt, nullopt},
        {"mysql://h/a b\"<>`{}^\\", "mysql", "", "", "h", nullopt, "/a%20b%22%3C%3E%60%7B%7D%5E\\",
         nullopt, nullopt},
        {"mysql://h/db?a b\"<>'#x y\"`", "mysql", "", "", "h", nullopt, "/db", "a%20b%22%3C%3E'",
         "x%20y%22%60"},
        {"mysql://h/db?#", "mysql", "", "", "h", nullopt, "/db", "", ""},
        // No "//": a path without host, or an opaque path.
        {"mysql:/db", "mysql", "", "", nullopt, nullopt, "/db", nullopt, nullopt},
        {"mysql:foo bar\\baz?q", "mysql", "", "", nullopt, nullopt, "foo bar\\baz", "q", nullopt},
        // Leading and trailing C0 controls and spaces go, tabs and newlines go everywhere.
        {"\x01 mysql://h/d\tb\r\n\x1f ", "mysql", "", "", "h", nullopt, "/db", nullopt, nullopt},
        // Ill-formed UTF-8 is read as U+FFFD.
        {"mysql://h/\xFF", "mysql", "", "", "h", nullopt, "/%EF%BF%BD", nullopt, nullopt},
    };
    for (const ComponentsCase& c : cases) {
        SCOPED_TRACE(c.input);
        const auto url = parse_url(c.input);
        ASSERT_TRUE(url.has_value()) << url.error();
        EXPECT_EQ(url->scheme, c.scheme);
        EXPECT_EQ(url->username, c.username);
        EXPECT_EQ(url->password, c.password);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->path, c.path);
        EXPECT_EQ(url->query, c.query);
        EXPECT_EQ(url->fragment, c.fragment);
    }
}

TEST(ParseUrl, ParserTexts)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "relative URL without a base"},
        {" \t\x01", "relative URL without a base"},
        {"//h/db", "relative URL without a base"},
        {"3306:x", "relative URL without a base"},
        {"my sql://h/db", "relative URL without a base"},
        {"mysql//h/db", "relative URL without a base"},
        {"mysql://@h@/db", "empty host"},
        {"mysql://u:p@/db", "empty host"},
        {"mysql://:3306/db", "empty host"},
        {"mysql://u@:3306/db", "empty host"},
        {"mysql://h:65536/db", "invalid port number"},
        {"mysql://h:99999999999999999999999/db", "invalid port number"},
        {"mysql://h:33o6/db", "invalid port number"},
        {"mysql://h:-1/db", "invalid port number"},
        {"mysql://h:1:2/db", "invalid port number"},
        {"mysql://[::1/db", "invalid IPv6 address"},
        {"mysql://[::1]x/db", "invalid IPv6 address"},
        {"mysql://[]/db", "invalid IPv6 address"},
        {"mysql://[1::2::3]/db", "invalid IPv6 address"},
        {"mysql://[1:2:3:4:5:6:7:8:9]/db", "invalid IPv6 address"},
        {"mysql://[1:2:3:4:5:6:7]/db", "invalid IPv6 address"},
        {"mysql://[12345::]/db", "invalid IPv6 address"},
        {"mysql://[::1.2.3.04]/db", "invalid IPv6 address"},
        {"mysql://[::1.2.3.256]/db", "invalid IPv6 address"},
        {"mysql://[::1.2.3]/db", "invalid IPv6 address"},
        {"mysql://[1:2:3:4:5:6:7:1.2.3.4]/db", "invalid IPv6 address"},
        {"mysql://exa mple/db", "invalid domain character"},
        {"mysql://a\\b/db", "invalid domain character"},
        {"mysql://a^b/db", "invalid domain character"},
        {"mysql://x[::1]/db", "invalid domain character"},
        {std::string{"mysql://a\0b/db", 14}, "invalid domain character"},
    };
    for (const auto& [input, text] : cases) {
        SCOPED_TRACE(input);
        const auto url = parse_url(input);
        ASSERT_FALSE(url.has_value());
        EXPECT_EQ(url.error(), text);
    }
}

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
