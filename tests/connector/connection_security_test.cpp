#include "connector/connection_security.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "planted_library.h"
#include "submission_probe.h"
#include "test_environment.h"
#include "test_server.h"

namespace inventario {
namespace {

using testing::TestServer;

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

} // namespace
} // namespace inventario
