#include "inventory/windows_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace inventario {
namespace {

TEST(WindowsCommandLine, QuotesTheProgramAndLeavesPlainArgumentsBare)
{
    const std::vector<std::string> arguments{"cpu", "get", "name"};
    EXPECT_EQ(windows_command_line("wmic", arguments), "\"wmic\" cpu get name");
    EXPECT_EQ(windows_command_line("wmic", {}), "\"wmic\"");
}

TEST(WindowsCommandLine, QuotesAndEscapesEachArgumentByItsContent)
{
    const struct {
        std::string argument;
        std::string quoted;
    } cases[] = {
        {"", R"("")"},
        {"plain", R"(plain)"},
        {"two words", R"("two words")"},
        {"tab\there", "\"tab\there\""},
        {" ", R"(" ")"},
        {R"(a"b)", R"(a\"b)"},
        {R"(")", R"(\")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(C:\Program Files\)", R"("C:\Program Files\\")"},
        {R"(C:\Program Files\\)", R"("C:\Program Files\\\\")"},
        {R"(C:\dir\)", R"(C:\dir\)"}, // unquoted: the trailing backslash is literal
        {R"(a\"b)", R"(a\\\"b)"},
        {R"(a\\"b c)", R"("a\\\\\"b c")"},
        {R"(a\b\\c)", R"(a\b\\c)"},
        {R"(\\server\share x)", R"("\\server\share x")"},
        {"Jos\xC3\xA9 P\xC3\xA9rez", "\"Jos\xC3\xA9 P\xC3\xA9rez\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        const std::vector<std::string> arguments{c.argument};
        EXPECT_EQ(windows_command_line("p", arguments), "\"p\" " + c.quoted);
    }
}

TEST(SplitWindowsCommandLine, FollowsTheCRuntimeRules)
{
    using Words = std::vector<std::string>;
    const struct {
        std::string command_line;
        Words words;
    } cases[] = {
        {R"("wmic" cpu get name)", {"wmic", "cpu", "get", "name"}},
        {R"(wmic   cpu	 get)", {"wmic", "cpu", "get"}},
        {R"("C:\Program Files\x.exe" a)", {R"(C:\Program Files\x.exe)", "a"}},
        {R"(C:\dir\"a b"\c.exe x)", {R"(C:\dir\a b\c.exe)", "x"}}, // no escapes in the name
        {R"(p "")", {"p", ""}},
        {R"(p "" "")", {"p", "", ""}},
        {R"(p a\\b)", {"p", R"(a\\b)"}},
        {R"(p a\\"b c")", {"p", R"(a\b c)"}},
        {R"(p a\\\"b)", {"p", R"(a\"b)"}},
        {R"(p a\\\\"b")", {"p", R"(a\\b)"}},
        {R"(p "a\\")", {"p", R"(a\)"}},
        {R"(p ab"c d"ef)", {"p", "abc def"}},
        {R"(p "a""b c")", {"p", R"(a"b c)"}}, // "" inside quotes: a quote, still quoted
        {R"(p "a"")", {"p", R"(a")"}},
        {R"(p a"")", {"p", "a"}},
        {R"(p "unterminated x)", {"p", "unterminated x"}},
        {"p x  ", {"p", "x"}},
        {"p \"Jos\xC3\xA9 P\xC3\xA9rez\"", {"p", "Jos\xC3\xA9 P\xC3\xA9rez"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command_line);
        EXPECT_EQ(split_windows_command_line(c.command_line), c.words);
    }
}

TEST(WindowsCommandLine, SplitsBackIntoTheSameArguments)
{
    const std::vector<std::string> arguments{
        "",
        "cpu",
        "two words",
        "tab\tin",
        "\t",
        R"(")",
        R"("")",
        R"(a"b)",
        R"(a\"b)",
        R"(a\\"b c)",
        R"(\)",
        R"(\\)",
        R"(end\ )",
        R"(C:\Program Files\)",
        R"(C:\dir\)",
        R"(\"\\"\\\")",
        R"( "quoted" \ )",
        "Jos\xC3\xA9 \xE2\x82\xAC",
    };
    const std::string program = R"(C:\Windows\System32\wbem\WMIC.exe)";
    std::vector<std::string> expected{program};
    expected.insert(expected.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(split_windows_command_line(windows_command_line(program, arguments)), expected);
    for (const std::string& argument : arguments) {
        SCOPED_TRACE(argument);
        const std::vector<std::string> one{argument};
        EXPECT_EQ(split_windows_command_line(windows_command_line("p", one)),
                  (std::vector<std::string>{"p", argument}));
    }
}

} // namespace
} // namespace inventario
