#include "app/console.h"

#include <gtest/gtest.h>

#include <string>

namespace inventario {
namespace {

TEST(AppendConsoleText, ReplacesControlHiddenAndReorderingCharactersAndIllFormedBytes)
{
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"plain ASCII", "Error 1045 (28000): Access denied", "Error 1045 (28000): Access denied"},
        {"letters outside ASCII", "Peña información ñ€😀", "Peña información ñ€😀"},
        {"escape sequence", "\x1b[2J\x1b[H", "\uFFFD[2J\uFFFD[H"},
        {"line feed and carriage return inside", "a\r\nb\n", "a\uFFFD\uFFFDb\uFFFD"},
        {"tab, bell, backspace, NUL", "a\tb\x07\x08\0c"s, "a\uFFFDb\uFFFD\uFFFD\uFFFDc"},
        {"DEL", "a\x7f", "a\uFFFD"},
        {"C1 controls: first, CSI, last",
         "\xC2\x80\xC2\x9B"
         "31m\xC2\x9F",
         "\uFFFD\uFFFD31m\uFFFD"},
        {"the letters right after C1 stay", "\xC2\xA0\xC2\xA9", "\xC2\xA0\xC2\xA9"},
        {"a lone C1 byte is no UTF-8",
         "a\x9b"
         "31m",
         "a\uFFFD31m"},
        {"bidirectional embeddings and overrides, first and last", "a\u202Ab\u202Ec",
         "a\uFFFDb\uFFFDc"},
        {"bidirectional isolates, first and last", "\u2066x\u2069", "\uFFFDx\uFFFD"},
        {"Arabic letter mark, left-to-right and right-to-left marks", "\u061Cx\u200Ey\u200F",
         "\uFFFDx\uFFFDy\uFFFD"},
        {"line and paragraph separators", "a\u2028b\u2029c", "a\uFFFDb\uFFFDc"},
        {"zero width space, word joiner, invisible plus, byte-order mark",
         "\u200Ba\u2060b\u2064c\uFEFF", "\uFFFDa\uFFFDb\uFFFDc\uFFFD"},
        {"deprecated format characters, first and last", "\u206Ax\u206F", "\uFFFDx\uFFFD"},
        {"the joiners that scripts and emoji need stay",
         "\u0645\u06CC\u200C\u062E\U0001F469\u200D\U0001F4BB",
         "\u0645\u06CC\u200C\u062E\U0001F469\u200D\U0001F4BB"},
        {"neighbours of the replaced characters stay",
         "\u061B\u061D\u200A\u2010\u2027\u202F\u205F\u2070\uFEFE\uFF00",
         "\u061B\u061D\u200A\u2010\u2027\u202F\u205F\u2070\uFEFE\uFF00"},
        {"a replaced character beside ill-formed bytes", "\xE2\u200B\xFF", "\uFFFD\uFFFD\uFFFD"},
        {"a sequence cut at the end", "ab\xC2", "ab\uFFFD"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "kept:";
        append_console_text(out, c.text);
        EXPECT_EQ(out, "kept:" + c.shown);
    }
}

} // namespace
} // namespace inventario
