#include "inventory/os_error.h"

#include <gtest/gtest.h>

#include "system_message.h"

namespace inventario {
namespace {

TEST(OsErrorText, IsTheSystemsMessageWholeWithoutTheLineBreak)
{
    // The system's texts as Windows words them, period included.
    const struct {
        int code;
        const char* text;
    } known[] = {
        {2, "The system cannot find the file specified."},
        {5, "Access is denied."},
        {10061, "No connection could be made because the target machine actively refused it."},
    };
    for (const auto& c : known) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(os_error_text(c.code), c.text);
    }
    for (const int code : {1, 2, 3, 5, 6, 8, 32, 87, 109, 193, 995, 10054, 10060, 10061, 11001}) {
        SCOPED_TRACE(code);
        const std::string text = os_error_text(code);
        EXPECT_EQ(text, testing::system_message(code));
        EXPECT_FALSE(text.ends_with('\n') || text.ends_with('\r')) << text;
    }
}

} // namespace
} // namespace inventario
