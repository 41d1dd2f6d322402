#include "base/os_error.h"

#include <gtest/gtest.h>

#include <string_view>

#include "test_environment.h"

namespace inventario {
namespace {

TEST(OsErrorText, IsTheSystemsMessageWholeWithoutTheLineBreak)
{
    // The system's texts as Windows and as Wine word them, period included.
    const struct {
        int code;
        std::string_view windows;
        std::string_view wine;
    } known[] = {
        {2, "The system cannot find the file specified.", "File not found."},
        {5, "Access is denied.", "Access denied."},
        {10061, "No connection could be made because the target machine actively refused it.",
         "Connection refused."},
    };
    for (const auto& c : known) {
        SCOPED_TRACE(c.code);
        const std::string text = os_error_text(c.code);
        EXPECT_TRUE(text == c.windows || text == c.wine) << text;
    }
    for (const int code : {1, 2, 3, 5, 6, 8, 32, 87, 109, 193, 995, 10054, 10060, 10061, 11001}) {
        SCOPED_TRACE(code);
        const std::string expected = testing::system_message(code);
        if (expected.empty()) {
            continue; // no message of the system's for it (Wine lacks some)
        }
        const std::string text = os_error_text(code);
        EXPECT_EQ(text, expected);
        EXPECT_FALSE(text.ends_with('\n') || text.ends_with('\r')) << text;
    }
}

} // namespace
} // namespace inventario
