// What the logins of a pool leave mapped: no block of its own per connection. Linux only (glibc's
// allocator statistics); on Windows the login runs without Connector/C's non-blocking stack.
#include <gtest/gtest.h>

#include <malloc.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "connector/database_url.h"
#include "connector/login.h"
#include "test_server.h"

namespace inventario {
namespace {

// Blocks the allocator mapped on their own, each with its own munmap when freed.
std::size_t mapped_blocks()
{
    return mallinfo2().hblks;
}

// The first test of its process: glibc raises its threshold for such blocks after freeing one, so
// a later login would be served from the heap whatever size it asked for.
TEST(LoginMemory, TenOpenConnectionsMapNoBlockOfTheirOwn)
{
    auto options = parse_database_url(
        "mysql://tester:secret@127.0.0.1:" + std::to_string(testing::scripted_port("recording")) +
        "/inventario");
    if (!options) {
        throw std::runtime_error("bad test URL: " + options.error());
    }
    const std::size_t before = mapped_blocks();
    std::vector<Connection> connections;
    bool old_server = false;
    for (int i = 0; i < 10; ++i) {
        auto connection = open_connection(*options, old_server);
        ASSERT_TRUE(connection.has_value()) << connection.error().display_text();
        connections.push_back(std::move(*connection));
    }
    EXPECT_EQ(mapped_blocks(), before);
}

} // namespace
} // namespace inventario
