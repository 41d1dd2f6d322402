#include "main/closing_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace inventario {
namespace {

TEST(SuccessPicture, IsADrawingOfTwentyFiveLinesOfAsciiPunctuationThenTwoSpaces)
{
    ASSERT_EQ(k_success_picture.size(), 26u);
    for (std::size_t i = 0; i < 25; ++i) {
        const std::string_view line = k_success_picture[i];
        SCOPED_TRACE("line " + std::to_string(i + 1) + ": " + std::string(line));
        EXPECT_GE(line.size(), 41u);
        EXPECT_LE(line.size(), 54u);
        EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u < 0x80 && (c == ' ' || std::ispunct(u));
        }));
        EXPECT_NE(line.find_first_not_of(' '), std::string_view::npos);
        EXPECT_NE(line.back(), ' '); // trailing spaces would hide the width
    }
    EXPECT_EQ(k_success_picture[25], "  ");
}

TEST(ReportRequestLine, NamesTheContactOrTheSupportTeam)
{
    EXPECT_EQ(report_request_line("soporte@example.org"),
              "## POR FAVOR NOTIFICA ESTE ERROR A soporte@example.org ##");
    EXPECT_EQ(report_request_line(std::nullopt),
              "## POR FAVOR NOTIFICA ESTE ERROR A TU EQUIPO DE SOPORTE ##");
}

} // namespace
} // namespace inventario
