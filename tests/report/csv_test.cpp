#include "report/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace inventario {
namespace {

TEST(CsvField, QuotesAsRfc4180AndDisarmsFormulasWhereverACellMayBegin)
{
    using namespace std::string_view_literals;
    const struct {
        std::string_view text;
        std::string_view field;
    } cases[] = {
        {"", ""},
        {"Dell Inc.", "Dell Inc."},
        {"a;b", "\"a;b\""},
        {"Dell, Inc.", "\"Dell, Inc.\""}, // an import that splits on "," keeps it whole
        {"a\tb", "\"a\tb\""},
        {R"(say "hi")", R"("say ""hi""")"},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"=1+1", "'=1+1"},
        {"+34 600 000 000", "'+34 600 000 000"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"\tindented", "\"'\tindented\""},
        {"\rreturn", "\"'\rreturn\""},
        {"=HYPERLINK(\"http://x\";\"y\")", "\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\""},
        {"1=1", "1=1"}, // only where a cell may begin
        {"CPU @ 3.10GHz", "CPU @ 3.10GHz"},
        {" =1", " '=1"}, // an import that trims spaces would begin the cell at "="
        {"\"=1", "\"\"\"'=1\""},
        // Split on ",": "PC-A" and a live "={1;2}*0+1+1" if the "=" had no "'" before it.
        {"PC-A,={1", "\"PC-A,'={1\""},
        {"2}*0+1+1,x", "\"2}*0+1+1,x\""},
        {"a, -1", "\"a, '-1\""},
        {"a; -1", "\"a; -1\""}, // ";" is this file's own separator, and inside quotes
        {"a\t+1", "\"a\t'+1\""},
        {"a\t\t=1", "\"a\t'\t'=1\""},
        {"a\r\n=1", "\"a\r\n'=1\""},
        {"a, \" \"=1", "\"a, \"\" \"\"'=1\""},
        {"a,x=1", "\"a,x=1\""},
        {"nul\0here"sv, "nul\uFFFDhere"},
        {"\0=1"sv, "\uFFFD=1"},
        {"José Peña", "José Peña"},
        {"bad\xFF", "bad\xEF\xBF\xBD"},
        {"bad\xFF,=1", "\"bad\xEF\xBF\xBD,'=1\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string out;
        append_csv_field(out, c.text);
        EXPECT_EQ(out, c.field);
    }
}

} // namespace
} // namespace inventario
