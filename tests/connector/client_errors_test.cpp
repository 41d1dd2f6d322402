// What each Connector/C failure becomes; the messages are the ones libmariadb 3.3 writes.
#include "connector/client_errors.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "connector/socket_errors.h"
#include "test_environment.h"

namespace inventario {
namespace {

struct Case {
    ClientFailure failure;
    DatabaseErrorKind kind;
    std::string detail;
};

const FailureContext k_context{"[::1]", 3307, 60, 30};

std::string connect_text(int code)
{
    return "Could not connect to address `[::1]:3307': " + testing::system_message(code) +
           " (os error " + std::to_string(code) + ")";
}

TEST(ClientErrors, MapsEveryFailureToItsKindAndText)
{
    // The code that the platform reports for an expired time limit.
    const int timed_out = is_timeout_error(110) ? 110 : 10060;
    const std::string timed_out_text = std::to_string(timed_out);
    const std::vector<Case> cases = {
        {{1045, "Access denied for user 'inventario'@'localhost' (using password: YES)", "28000"},
         DatabaseErrorKind::server,
         "ERROR 1045 (28000): Access denied for user 'inventario'@'localhost' (using password: "
         "YES)"},
        {{1146, "Table 'inventario_notable.devices' doesn't exist", "42S02"},
         DatabaseErrorKind::server,
         "ERROR 1146 (42S02): Table 'inventario_notable.devices' doesn't exist"},
        // MariaDB's own server codes above 3000 are server errors too.
        {{4025, "CONSTRAINT `c` failed for `inventario`.`devices`", "23000"},
         DatabaseErrorKind::server,
         "ERROR 4025 (23000): CONSTRAINT `c` failed for `inventario`.`devices`"},
        {{1064, std::string{"bad \xE9 byte"}, "42000"},
         DatabaseErrorKind::server,
         "ERROR 1064 (42000): bad \xEF\xBF\xBD byte"},
        {{2002, "Can't connect to server on '::1' (111)", "HY000"},
         DatabaseErrorKind::client,
         connect_text(111)},
        {{2003, "Can't connect to server on '::1' (10061)", "HY000"},
         DatabaseErrorKind::client,
         connect_text(10061)},
        // Without a code in the message, the code seen right after the call.
        {{2002, "Can't connect to server on '::1' (0)", "HY000", 111},
         DatabaseErrorKind::client,
         connect_text(111)},
        {{2002, "Can't connect to server on '::1' (" + timed_out_text + ")", "HY000"},
         DatabaseErrorKind::client,
         "Could not connect: connection timeout"},
        {{2005, "Unknown server host 'nowhere.invalid' (0)", "HY000"},
         DatabaseErrorKind::io,
         "could not connect to any address"},
        {{2006, "Server has gone away", "HY000"}, DatabaseErrorKind::io, "server disconnected"},
        {{2013,
          "Lost connection to server at 'handshake: reading initial communication packet', "
          "system error: 0",
          "HY000"},
         DatabaseErrorKind::io,
         "server disconnected"},
        {{2013,
          "Lost connection to server at 'handshake: reading initial communication packet', "
          "system error: " +
              timed_out_text,
          "HY000"},
         DatabaseErrorKind::io,
         "read timed out after 60 s"},
        {{2013, "Lost connection to server during query", "HY000", timed_out},
         DatabaseErrorKind::io,
         "read timed out after 60 s"},
        {{2006, "Server has gone away", "HY000", timed_out},
         DatabaseErrorKind::io,
         "write timed out after 30 s"},
        {{5014, "Write error: Broken pipe (32)", "HY000"},
         DatabaseErrorKind::io,
         testing::system_message(32) + " (os error 32)"},
        {{2007, "Protocol mismatch. Server Version = 9 Client Version = 10", "HY000"},
         DatabaseErrorKind::client,
         "Unsupported protocol version 9"},
        {{5010,
          "Authentication plugin 'mysql_old_password' couldn't be found in restricted_auth "
          "plugin list.",
          "HY000", 0, false},
         DatabaseErrorKind::client,
         "Server must set CLIENT_PROTOCOL_41 flag"},
        {{5010,
          "Authentication plugin 'no_such_auth' couldn't be found in restricted_auth plugin "
          "list.",
          "HY000"},
         DatabaseErrorKind::client,
         "Unknown authentication protocol: `no_such_auth`"},
        {{5010,
          "Authentication plugin 'mysql_clear_password' couldn't be found in restricted_auth "
          "plugin list.",
          "HY000"},
         DatabaseErrorKind::client,
         "mysql_clear_password must be enabled on the client side"},
        {{5010,
          "Authentication plugin 'mysql_old_password' couldn't be found in restricted_auth "
          "plugin list.",
          "HY000"},
         DatabaseErrorKind::client,
         "`old_mysql_password` plugin is insecure and disabled by default"},
        {{2059, "Plugin dialog could not be loaded: not found", "HY000"},
         DatabaseErrorKind::client,
         "Unknown authentication protocol: `dialog`"},
        {{2027, "Received malformed packet", "HY000"},
         DatabaseErrorKind::client,
         "Unexpected packet"},
        {{2014, "Commands out of sync; you can't run this command now", "HY000"},
         DatabaseErrorKind::packet,
         "Packets out of sync"},
        {{2020, "Got packet bigger than 'max_allowed_packet'", "HY000"},
         DatabaseErrorKind::packet,
         "Packet is larger than max_allowed_packet"},
        {{2026, "TLS/SSL error: unexpected eof", "HY000"},
         DatabaseErrorKind::client,
         "TLS/SSL error: unexpected eof"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.failure.code) + " " + c.failure.message);
        const DatabaseError error = to_database_error(c.failure, k_context);
        EXPECT_EQ(error.kind, c.kind);
        EXPECT_EQ(error.detail, c.detail);
        // Only the server's refusals carry its number; a client code is no server code.
        EXPECT_EQ(error.server_code, c.kind == DatabaseErrorKind::server
                                         ? std::optional<unsigned>{c.failure.code}
                                         : std::nullopt);
    }
}

TEST(ClientErrors, ARefusedMethodIsNamedOnlyWhenTheNameIsTheServers)
{
    const std::string rsa_refused =
        "The server asked for authentication method `caching_sha2_password`, which is only "
        "allowed over TLS with a server verified by its name (ssl_mode=verify_identity) or, "
        "without TLS, with the server's public key pinned (server_public_key)";
    const std::string switched =
        "The server switched to an authentication method that is unknown or not allowed";
    struct Case {
        std::string plugin; // as Connector/C's message names it
        bool greeting_answered;
        std::string detail;
    };
    // Before the client answers the greeting, the name is the greeting's; after that, it is read
    // from a buffer that the client's own packet has overwritten, unless one of our stand-ins
    // refused the method and named it.
    const std::vector<Case> cases = {
        {"caching_sha2_password", false, rsa_refused},
        {"evilplug", false, "Unknown authentication protocol: `evilplug`"},
        {"caching_sha2_password", true, switched},
        {"0inv", true, switched},
        {"", true, switched},
        {"mysql_clear_password", true, "mysql_clear_password must be enabled on the client side"},
        {"mysql_old_password", true,
         "`old_mysql_password` plugin is insecure and disabled by default"},
        {"dialog", true, "Unknown authentication protocol: `dialog`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plugin + (c.greeting_answered ? " after the answer" : " in the greeting"));
        ClientFailure failure{5010,
                              "Authentication plugin '" + c.plugin +
                                  "' couldn't be found in restricted_auth plugin list.",
                              "HY000"};
        failure.greeting_answered = c.greeting_answered;
        const DatabaseError error = to_database_error(failure, k_context);
        EXPECT_EQ(error.kind, DatabaseErrorKind::client);
        EXPECT_EQ(error.detail, c.detail);
    }
}

TEST(ClientErrors, DisplayTextWrapsTheDetailInTheKindsLabel)
{
    const std::vector<std::pair<DatabaseError, std::string>> cases = {
        {{DatabaseErrorKind::url, url_parse_failure_text("empty host")},
         "UrlError { URL ParseError { empty host } }"},
        {{DatabaseErrorKind::server, "ERROR 1049 (42000): Unknown database 'x'"},
         "ServerError { ERROR 1049 (42000): Unknown database 'x' }"},
        {{DatabaseErrorKind::client, "Unexpected packet"}, "ClientError { Unexpected packet }"},
        {{DatabaseErrorKind::io, "server disconnected"}, "IoError { server disconnected }"},
        {{DatabaseErrorKind::packet, "Packets out of sync"}, "PacketError { Packets out of sync }"},
    };
    for (const auto& [error, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(error.display_text(), text);
    }
}

} // namespace
} // namespace inventario
