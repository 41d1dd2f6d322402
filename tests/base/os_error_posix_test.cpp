#include "base/os_error.h"

#include <cerrno>

#include <gtest/gtest.h>

#include "test_environment.h"

namespace inventario {
namespace {

TEST(OsErrorText, IsTheSystemsMessageWhole)
{
    const struct {
        int code;
        const char* text;
    } known[] = {
        {ENOENT, "No such file or directory"},
        {ECONNREFUSED, "Connection refused"},
        {EPIPE, "Broken pipe"},
        {ENOEXEC, "Exec format error"},
    };
    for (const auto& c : known) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(os_error_text(c.code), c.text);
    }
    for (int code = 1; code < 134; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(os_error_text(code), testing::system_message(code));
    }
}

} // namespace
} // namespace inventario
