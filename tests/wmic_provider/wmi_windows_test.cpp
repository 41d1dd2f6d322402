#include "wmic_provider/wmi_windows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "wmic_provider/provider.h"

namespace wmic_provider {
namespace {

using namespace std::chrono_literals;

// An enumerator that answers each Next with the next scripted result and no instance, and notes
// the timeout it was given. Enough for the ends of an enumeration: no instance, failure, time-out.
class ScriptedEnumerator final : public IEnumWbemClassObject {
public:
    explicit ScriptedEnumerator(std::vector<HRESULT> results) : results_{std::move(results)} {}

    std::vector<LONG> timeouts;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (id == IID_IUnknown || id == IID_IEnumWbemClassObject) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the test's stack.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Reset() override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE Next(LONG timeout, ULONG, IWbemClassObject** objects,
                                   ULONG* returned) override
    {
        timeouts.push_back(timeout);
        *objects = nullptr;
        *returned = 0;
        if (timeouts.size() > results_.size()) {
            ADD_FAILURE() << "Next called after the end of the script";
            return WBEM_S_FALSE;
        }
        return results_[timeouts.size() - 1];
    }
    HRESULT STDMETHODCALLTYPE NextAsync(ULONG, IWbemObjectSink*) override
    {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumWbemClassObject**) override
    {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE Skip(LONG, ULONG) override { return WBEM_E_NOT_SUPPORTED; }

private:
    std::vector<HRESULT> results_;
};

TEST(WmiEnumeration, EachNextWaitsNoLongerThanTheTimeLeft)
{
    struct Case {
        std::string_view name;
        std::vector<HRESULT> script;
        bool timed_out;
        std::string message;
    };
    const std::vector<Case> cases{
        {"no instance", {WBEM_S_FALSE}, false, ""},
        {"timed out", {WBEM_S_TIMEDOUT}, true, "Win32_DiskDrive did not answer within 5 s"},
        {"failed",
         {static_cast<HRESULT>(WBEM_E_FAILED)},
         false,
         "SELECT Size FROM Win32_DiskDrive: 0x80041001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedEnumerator instances{c.script};
        const auto values =
            collect_values(instances, L"Win32_DiskDrive", L"Size", deadline_from_now(5s));
        ASSERT_EQ(instances.timeouts.size(), 1u);
        // Never WBEM_INFINITE (-1), never more than the limit.
        EXPECT_GT(instances.timeouts[0], 0);
        EXPECT_LE(instances.timeouts[0], 5000);
        if (c.message.empty()) {
            ASSERT_TRUE(values.has_value()) << values.error().message;
            EXPECT_TRUE(values->empty());
            continue;
        }
        ASSERT_FALSE(values.has_value());
        EXPECT_EQ(values.error().failure,
                  c.timed_out ? FactsFailure::timed_out : FactsFailure::unreadable);
        EXPECT_TRUE(values.error().message.starts_with(c.message)) << values.error().message;
    }
}

TEST(WmiEnumeration, PastTheDeadlineNothingMoreIsAsked)
{
    ScriptedEnumerator instances{{WBEM_S_FALSE}};
    const auto values =
        collect_values(instances, L"Win32_PhysicalMemory", L"Capacity", deadline_from_now(0ms));
    EXPECT_TRUE(instances.timeouts.empty());
    ASSERT_FALSE(values.has_value());
    EXPECT_EQ(values.error().failure, FactsFailure::timed_out);
    EXPECT_EQ(values.error().message, "Win32_PhysicalMemory did not answer within 0 ms");
}

// Through the system's WMI (Wine's under Wine): a limit that has passed by the time WMI is
// connected ends every query with the heading alone, one line naming the class and the limit,
// and a status of its own; the default limit leaves the answers as they were.
TEST(WmiQuery, TheLimitBoundsTheRealQuery)
{
    struct Case {
        std::vector<std::string_view> arguments;
        std::string heading;
        std::string class_name;
    };
    const std::vector<Case> cases{
        {{"diskdrive", "get", "size"}, "Size\n", "Win32_DiskDrive"},
        {{"computersystem", "get", "name"}, "Name\n", "Win32_ComputerSystem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.class_name);
        const ProviderOutput late =
            run_provider(c.arguments, FactSources{.root = {}, .sudo_user = {}, .time_limit = 0ms});
        EXPECT_EQ(late.standard_output, c.heading);
        EXPECT_EQ(late.standard_error, "wmic: " + c.class_name + " did not answer within 0 ms\n");
        EXPECT_EQ(late.exit_status, k_exit_timed_out);

        const ProviderOutput in_time = run_provider(c.arguments, FactSources{});
        EXPECT_EQ(in_time.exit_status, 0) << in_time.standard_error;
        EXPECT_TRUE(in_time.standard_output.starts_with(c.heading));
        EXPECT_GT(in_time.standard_output.size(), c.heading.size());
    }
}

} // namespace
} // namespace wmic_provider
