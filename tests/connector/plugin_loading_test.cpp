// Which of Debian's login method plugins a login maps into the process: only the one that the
// server asks for, and only when it asks. Linux only: the Windows library has them compiled in.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include <dlfcn.h>

#include "connector/database_url.h"
#include "connector/login.h"
#include "test_server.h"

namespace inventario {
namespace {

// Whether the plugin file of the method is mapped into this process; looking does not load it.
bool plugin_file_loaded(std::string_view method)
{
    const std::string file =
        std::string{INVENTARIO_MARIADB_PLUGIN_DIR} + "/" + std::string{method} + ".so";
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) {
        return false;
    }
    dlclose(library);
    return true;
}

ConnectionOptions scripted_options(std::string_view scenario, std::string_view query = "")
{
    std::string url =
        "mysql://tester:secret@127.0.0.1:" + std::to_string(testing::scripted_port(scenario)) +
        "/inventario";
    if (!query.empty()) {
        url += "?";
        url += query;
    }
    auto options = parse_database_url(url);
    if (!options) {
        throw std::runtime_error("bad test URL: " + options.error());
    }
    return *options;
}

constexpr std::string_view k_methods[] = {"client_ed25519", "caching_sha2_password",
                                          "sha256_password"};

// One test, in this order: the process starts with no plugin file loaded, and what the first
// login loads stays loaded.
TEST(PluginLoading, ALoginMapsOnlyThePluginOfTheMethodThatTheServerAsksFor)
{
    for (const std::string_view method : k_methods) {
        ASSERT_FALSE(plugin_file_loaded(method)) << method << " was loaded before any login";
    }

    // mysql_native_password is built into the library: a server that never asks for another
    // method gets logins that load nothing, also where the RSA methods are allowed.
    const std::string pinned_key =
        "server_public_key=" +
        testing::percent_encoded(testing::scripted_setting("rsa_public_key"));
    for (const std::string& query : {std::string{}, pinned_key}) {
        SCOPED_TRACE(query);
        bool old_server = false;
        const auto connection = open_connection(scripted_options("recording", query), old_server);
        ASSERT_TRUE(connection.has_value()) << connection.error().display_text();
        for (const std::string_view method : k_methods) {
            EXPECT_FALSE(plugin_file_loaded(method)) << method;
        }
    }

    // A server whose greeting names caching_sha2_password gets that method's plugin, and the
    // login goes through it: the password under the pinned key.
    bool old_server = false;
    const auto connection =
        open_connection(scripted_options("rsa_key_request", pinned_key), old_server);
    ASSERT_TRUE(connection.has_value()) << connection.error().display_text();
    EXPECT_TRUE(plugin_file_loaded("caching_sha2_password"));
    EXPECT_FALSE(plugin_file_loaded("client_ed25519"));
    EXPECT_FALSE(plugin_file_loaded("sha256_password"));
}

} // namespace
} // namespace inventario
