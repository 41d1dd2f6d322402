#include "report/script_data.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace inventario {
namespace {

std::string script_data(std::string_view text)
{
    std::string out = "prefix:";
    append_script_data_string(out, text);
    return out.substr(7);
}

TEST(ScriptData, EscapesWhatCouldEndTheScriptBlockOrBreakTheJson)
{
    const struct {
        std::string_view text;
        std::string_view json;
    } cases[] = {
        {"", R"("")"},
        {"Dell Inc.", R"("Dell Inc.")"},
        {"</script><script>alert(1)</script>",
         R"("\u003c/script\u003e\u003cscript\u003ealert(1)\u003c/script\u003e")"},
        {"<!--", R"("\u003c!--")"},
        {"<img src=x onerror=alert(1)>", R"("\u003cimg src=x onerror=alert(1)\u003e")"},
        {"a&b", R"("a\u0026b")"},
        {R"(DOM\ana "quoted")", R"("DOM\\ana \"quoted\"")"},
        {"line\nfeed\rreturn\ttab", R"("line\nfeed\rreturn\ttab")"},
        {std::string_view{"nul\0bell\x07"
                          "esc\x1b",
                          13},
         R"("nul\u0000bell\u0007esc\u001b")"},
        {"del\x7f", "\"del\x7f\""}, // JSON allows it, and so does a script block
        {"Jos\xC3\xA9 Pe\xC3\xB1"
         "a",
         "\"Jos\xC3\xA9 Pe\xC3\xB1"
         "a\""},
        {"sep\xE2\x80\xA8par\xE2\x80\xA9", R"("sep\u2028par\u2029")"},
        {"\xE2\x80\xA7\xE2\x80\xAA", "\"\xE2\x80\xA7\xE2\x80\xAA\""}, // the neighbours stay
        {"\xF0\x9F\x92\xBB", "\"\xF0\x9F\x92\xBB\""},
        // Ill-formed UTF-8 becomes U+FFFD first, so that a cut separator is no separator.
        {"bad\xFF", "\"bad\xEF\xBF\xBD\""},
        {"cut\xE2\x80", "\"cut\xEF\xBF\xBD\""},
        {"Latin-1 \xE9<", "\"Latin-1 \xEF\xBF\xBD\\u003c\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(script_data(c.text), c.json);
    }
}

TEST(ScriptData, LeavesNoByteThatEndsAScriptBlockWhateverTheInput)
{
    // Every single byte and every pair: the output never holds <, > or a raw separator.
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            const char bytes[] = {static_cast<char>(first), static_cast<char>(second), '\xA8'};
            const std::string json = script_data(std::string_view{bytes, 3});
            ASSERT_EQ(json.find_first_of("<>&"), std::string::npos) << first << ' ' << second;
            ASSERT_EQ(json.find("\xE2\x80\xA8"), std::string::npos) << first << ' ' << second;
            ASSERT_EQ(json.front(), '"');
            ASSERT_EQ(json.back(), '"');
        }
    }
}

} // namespace
} // namespace inventario
