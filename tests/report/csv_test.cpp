#include "report/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace inventario {
namespace {

TEST(CsvField, QuotesAsRfc4180AndDisarmsFormulas)
{
    const struct {
        std::string_view text;
        std::string_view field;
    } cases[] = {
        {"", ""},
        {"Dell Inc.", "Dell Inc."},
        {"a,b", "a,b"}, // the separator is ";"
        {"a;b", "\"a;b\""},
        {R"(say "hi")", R"("say ""hi""")"},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"=1+1", "'=1+1"},
        {"+34 600 000 000", "'+34 600 000 000"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"\tindented", "'\tindented"},
        {"\rreturn", "\"'\rreturn\""},
        {"=HYPERLINK(\"http://x\";\"y\")", "\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\""},
        {"1=1", "1=1"}, // only the first character counts
        {" =1", " =1"},
        {"José Peña", "José Peña"},
        {"bad\xFF", "bad\xEF\xBF\xBD"},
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
