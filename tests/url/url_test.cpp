#include "url/url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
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
        // Special schemes: the authority after any run of "/" and "\", "\" as a slash, the
        // default port left out, "'" encoded in the query.
        {"HTTP://U:P@Ex.ORG:80/a?b'c#d", "http", "U", "P", "ex.org", nullopt, "/a", "b%27c", "d"},
        {"https://h:80", "https", "", "", "h", 80, "/", nullopt, nullopt},
        {"wss://h:0443/", "wss", "", "", "h", nullopt, "/", nullopt, nullopt},
        {"ftp:h", "ftp", "", "", "h", nullopt, "/", nullopt, nullopt},
        {"ws:\\\\/h\\a\\..\\b\\c", "ws", "", "", "h", nullopt, "/b/c", nullopt, nullopt},
        {"http://h?q", "http", "", "", "h", nullopt, "/", "q", nullopt},
        // Domains are percent-decoded and lower-cased; a number at the end makes an IPv4 address.
        {"http://%41.b%2dc/", "http", "", "", "a.b-c", nullopt, "/", nullopt, nullopt},
        {"http://0x7F.1/", "http", "", "", "127.0.0.1", nullopt, "/", nullopt, nullopt},
        {"http://017700000001./", "http", "", "", "127.0.0.1", nullopt, "/", nullopt, nullopt},
        {"http://1.2.65535/", "http", "", "", "1.2.255.255", nullopt, "/", nullopt, nullopt},
        {"http://4294967295/", "http", "", "", "255.255.255.255", nullopt, "/", nullopt, nullopt},
        {"http://1.0x1g/", "http", "", "", "1.0x1g", nullopt, "/", nullopt, nullopt},
        {"http://1.2.3.4../", "http", "", "", "1.2.3.4..", nullopt, "/", nullopt, nullopt},
        // Non-ASCII labels in Punycode; full stops of other scripts separate labels.
        {"http://M\xC3\xBCnchen.DE/", "http", "", "", "xn--mnchen-3ya.de", nullopt, "/", nullopt,
         nullopt},
        {"http://%E4%B8%AD\xE3\x80\x82\xF0\x9F\x98\x80/", "http", "", "", "xn--fiq.xn--e28h",
         nullopt, "/", nullopt, nullopt},
        {"http://XN--ZCA.xn--ls8h/", "http", "", "", "xn--zca.xn--ls8h", nullopt, "/", nullopt,
         nullopt},
        // File URLs: an empty host, "localhost" as none, drive letters kept in the path.
        {"file:x", "file", "", "", "", nullopt, "/x", nullopt, nullopt},
        {"file://LocalHost/x", "file", "", "", "", nullopt, "/x", nullopt, nullopt},
        {"FILE:\\\\H\\x", "file", "", "", "h", nullopt, "/x", nullopt, nullopt},
        {"file://C|/x", "file", "", "", "", nullopt, "/C:/x", nullopt, nullopt},
        {"file:///C:/a/../../..", "file", "", "", "", nullopt, "/C:/", nullopt, nullopt},
        {"file://h:/", "file", "", "", "", nullopt, "/h:/", nullopt, nullopt},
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
        // Special schemes need a host; a "?" or "#" right after the scheme leaves none.
        {"http://", "empty host"},
        {"https:", "empty host"},
        {"ws:?x", "empty host"},
        {"ftp:\\\\#x", "empty host"},
        {"http://u:p@/x", "empty host"},
        {"http://:80/", "empty host"},
        {"http://h:8a/", "invalid port number"},
        {"wss://h:65536/", "invalid port number"},
        // Domain code points are checked after percent-decoding.
        {"https://exa%mple.com/", "invalid domain character"},
        {"http://a%2Fb/", "invalid domain character"},
        {"http://a%20b/", "invalid domain character"},
        {"http://%5B::1]/", "invalid domain character"},
        {"http://a\001b/", "invalid domain character"},
        {"http://a\177b/", "invalid domain character"},
        {"file://h:80/", "invalid domain character"},
        {"file://u@h/", "invalid domain character"},
        {"http://[::1/", "invalid IPv6 address"},
        // A last label that is a number makes the host an IPv4 address, which must be one.
        {"http://1.2.3.256/", "invalid IPv4 address"},
        {"http://1.2.3.4.5/", "invalid IPv4 address"},
        {"http://1..2/", "invalid IPv4 address"},
        {"http://09.1/", "invalid IPv4 address"},
        {"http://foo.1./", "invalid IPv4 address"},
        {"http://a.b.c.0x/", "invalid IPv4 address"},
        {"http://4294967296/", "invalid IPv4 address"},
        {"http://0x100000000/", "invalid IPv4 address"},
        {"http://99999999999999999999/", "invalid IPv4 address"},
        {"http://256.1/", "invalid IPv4 address"},
        {"http://1.16777216/", "invalid IPv4 address"},
        {"file://1.2.3.256/x", "invalid IPv4 address"},
        // Punycode that does not decode, or decodes to what an encoder never makes; code points
        // that no domain may hold.
        {"http://xn--a/", "invalid international domain name"},
        {"http://xn--/", "invalid international domain name"},
        {"http://Xn--ab--c.com/", "invalid international domain name"},
        {"http://xn--abc-/", "invalid international domain name"},
        {"http://xn--\xC3\xA9/", "invalid international domain name"},
        {"http://%FF/", "invalid international domain name"},
        {"http://\xC2\x80/", "invalid international domain name"},
        {"http://\xEE\x80\x80/", "invalid international domain name"},
        {"http://\xEF\xB7\x90/", "invalid international domain name"},
    };
    for (const auto& [input, text] : cases) {
        SCOPED_TRACE(input);
        const auto url = parse_url(input);
        ASSERT_FALSE(url.has_value());
        EXPECT_EQ(url.error(), text);
    }
}

} // namespace
} // namespace inventario
