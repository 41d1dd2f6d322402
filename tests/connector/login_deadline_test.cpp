#include "connector/login_deadline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>

#include "submission_probe.h"
#include "test_server.h"

namespace inventario {
namespace {

// What call returns, run on a thread of its own; one that outlives its bound fails the test by
// the name given and ends the test program, as a call blocked in the library cannot be taken back.
template <typename Call>
std::invoke_result_t<Call> within(std::string_view name, std::chrono::milliseconds bound, Call call)
{
    std::packaged_task<std::invoke_result_t<Call>()> task{std::move(call)};
    auto result = task.get_future();
    std::thread{std::move(task)}.detach();
    if (result.wait_for(bound) != std::future_status::ready) {
        ADD_FAILURE() << name << " did not end within " << bound.count() << " ms";
        std::fflush(stdout);
        std::_Exit(EXIT_FAILURE);
    }
    return result.get();
}

TEST(SubmitToScriptedServer, TheWholeLoginHasTwiceTheReadTimeout)
{
    // Each read of these logins is within read_timeout (1 s); the whole would take 20 s or more,
    // or never end. Inside TLS the bytes go through the TLS library's reads, not Connector/C's.
    // A byte every 0.9 s is cut by the login's end, not by the next byte or a read's own second.
    using std::chrono::milliseconds;
    const struct {
        std::string scenario;
        std::string tls;
        milliseconds limit;
    } cases[] = {
        {"trickle_greeting", "", milliseconds{5000}},
        {"sparse_greeting", "", milliseconds{2300}},
        {"endless_switch", "", milliseconds{5000}},
        {"tls_endless_switch", "&ssl_mode=required", milliseconds{5000}},
        {"tls_trickle_handshake", "&ssl_mode=required", milliseconds{5000}},
        {"tls_trickle_login", "&ssl_mode=required", milliseconds{5000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        testing::clear_scripted_log();
        const auto start = std::chrono::steady_clock::now();
        const auto result = within(c.scenario, c.limit + milliseconds{10000}, [&c] {
            return submit_device_record(
                sample_record(), scripted_url(c.scenario, "pool_min=1&read_timeout=1" + c.tls));
        });
        const auto took = std::chrono::steady_clock::now() - start;
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().display_text(),
                  "IoError { the login took longer than 2 s (2 times read_timeout) }");
        EXPECT_LT(took, c.limit);
        std::cout << c.scenario << ": cut after "
                  << std::chrono::duration_cast<milliseconds>(took).count() << " ms";
        if (c.scenario.ends_with("endless_switch")) {
            const auto entries = all_entries(testing::scripted_connections());
            const auto switches =
                std::find_if(entries.begin(), entries.end(),
                             [](const std::string& e) { return e.starts_with("SWITCHES "); });
            ASSERT_NE(switches, entries.end());
            std::cout << ", " << *switches << " answered";
        }
        std::cout << "\n";
    }
}

} // namespace
} // namespace inventario
