#include "base/text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "test_environment.h"

namespace inventario {
namespace {

using testing::utf16le;

#define R "\xEF\xBF\xBD" // U+FFFD in UTF-8

struct DecodeCase {
    std::string_view bytes;
    std::string_view expected;
};

TEST(DecodeUtf8, ReplacesEachMaximalIllFormedSubpartOnce)
{
    const DecodeCase cases[] = {
        {"", ""},
        {"plain ASCII", "plain ASCII"},
        {"Se\xC3\xB1or \xE2\x82\xAC \xF0\x9F\x98\x80",
         "Se\xC3\xB1or \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF", "\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF"},
        {"\xF0\x80\x80", R R R},       // overlong four-byte start
        {"\xE1\x80\x41", R "A"},       // truncated by an ASCII byte
        {"\xED\xA0\x80", R R R},       // surrogate
        {"\xC0\xAF", R R},             // overlong two-byte
        {"\xE0\x80\x80", R R R},       // overlong three-byte
        {"\xF4\x90\x80\x80", R R R R}, // above U+10FFFF
        {"\xF5\x80", R R},             // lead byte that never occurs
        {"\x80", R},                   // lone continuation
        {"\xFF\xFE", R R},             // byte-order mark of UTF-16LE, not UTF-8
        {"ab\xF0\x9F\x98", "ab" R},    // truncated at the end
        {"\xE0\xA0", R},               // truncated at the end
        {"\xC2\x41\xC2", R "A" R},
        {"Garc\xED"
         "a",
         "Garc" R "a"}, // Latin-1 letter inside a value
        {"\xF1\x80\x80\xE1\x80\xC2\x41", R R R "A"},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(decode_utf8(c.bytes), c.expected);
        EXPECT_EQ(is_well_formed_utf8(c.bytes), c.bytes == c.expected);
    }
}

TEST(DecodeUtf8, KeepsTextAroundReplacementsInLongInput)
{
    std::string bytes;
    std::string expected;
    for (int i = 0; i < 10000; ++i) {
        bytes += "valor \xC3\xA9\xFF";
        expected += "valor \xC3\xA9" R;
    }
    EXPECT_EQ(decode_utf8(bytes), expected);
}

TEST(DecodeUtf16le, PairsSurrogatesAndReplacesWhatCannotBeDecoded)
{
    const struct {
        std::string bytes;
        std::string_view expected;
    } cases[] = {
        {"", ""},
        {utf16le(u"Model\r\n"), "Model\r\n"},
        {utf16le(u"Se\u00F1or \u20AC \U0001F600"), "Se\xC3\xB1or \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {utf16le(u"\U0010FFFF"), "\xF4\x8F\xBF\xBF"},
        {utf16le(u"a\xD800"), "a" R},    // high surrogate at the end
        {utf16le(u"\xD800z"), R "z"},    // high surrogate before a letter
        {utf16le(u"\xDC00\xD800"), R R}, // low before high: two unpaired
        {utf16le(u"\xD83D\xD83D\xDE00"), R "\xF0\x9F\x98\x80"},
        {utf16le(u"ab") + 'c', "ab" R}, // odd trailing byte
        {"x", R},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        EXPECT_EQ(decode_utf16le(c.bytes), c.expected);
    }
}

TEST(IsWhiteSpace, MatchesTheWhiteSpacePropertyAtItsBoundaries)
{
    const char32_t white[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,  0x1680,
                              0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    // Neighbours of the set, and characters often mistaken for white space.
    const char32_t not_white[] = {0x00,   0x08,   0x0E,   0x1F,    0x21,   0x84,   0x86,
                                  0x9F,   0xA1,   0x167F, 0x1681,  0x180E, 0x1FFF, 0x200B,
                                  0x2027, 0x202A, 0x202E, 0x2030,  0x205E, 0x2060, 0x2FFF,
                                  0x3001, 0xFEFF, 0xFFFD, 0x10FFFF};
    for (const char32_t c : white) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        EXPECT_TRUE(is_white_space(c));
    }
    for (const char32_t c : not_white) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        EXPECT_FALSE(is_white_space(c));
    }
}

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEndsOnly)
{
    const DecodeCase cases[] = {
        {"", ""},
        {" \t\r\n\v\f", ""},
        {"  Dell Inc.  ", "Dell Inc."},
        {"\tHP\t", "HP"},
        {"\xC2\xA0Lenovo\xC2\xA0", "Lenovo"}, // U+00A0
        {"\xE3\x80\x80"
         "ASUS"
         "\xE3\x80\x80",
         "ASUS"},                                               // U+3000
        {"\xC2\x85\xE1\x9A\x80x\xE2\x80\xAF\xE2\x81\x9F", "x"}, // U+0085 U+1680 U+202F U+205F
        {"\xE2\x80\x80\xE2\x80\x8A x \xE2\x80\xA8\xE2\x80\xA9", "x"},
        {R "x" R, R "x" R},                                         // U+FFFD is not white space
        {"\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B"}, // U+200B neither
        {"\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},                         // nor U+FEFF
        {" a \t\r b ", "a \t\r b"},                                 // inside stays
        {" \xC3\xA9 ", "\xC3\xA9"},
        {"\xF0\x9F\x98\x80 ", "\xF0\x9F\x98\x80"},
        // Only the trailing bytes of U+00A0 after another letter: nothing to trim.
        {"x\xA0", "x\xA0"},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(trim_white_space(c.bytes), c.expected);
    }
}

TEST(TrimAsciiWhiteSpace, RemovesOnlyAsciiWhiteSpaceFromAnyBytes)
{
    const DecodeCase cases[] = {
        {"", ""},
        {" \t\r\n\v\f", ""},
        {"Dell Inc.\n", "Dell Inc."},
        {"\t 5 \r\n", "5"},
        {" a \t b ", "a \t b"},
        // Other spaces belong to the value, and bytes that are not UTF-8 stay as they are.
        {"\xC2\xA0Lenovo\xC2\xA0\n", "\xC2\xA0Lenovo\xC2\xA0"},
        {" caf\xE9 ", "caf\xE9"},
        {std::string_view("\0x\0", 3), std::string_view("\0x\0", 3)},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(trim_ascii_white_space(c.bytes), c.expected);
    }
}

TEST(EqualsIgnoringAsciiCase, FoldsAsciiLettersOnly)
{
    const struct {
        std::string_view a;
        std::string_view b;
        bool equal;
    } cases[] = {
        {"", "", true},
        {"mysql", "MySQL", true},
        {"ComputerSystem", "computersystem", true},
        {"GET", "get", true},
        {"get", "gets", false},
        {"get", "ge", false},
        {"get", "", false},
        // Bytes that are letters only after a case bit is flipped stay apart.
        {"@", "`", false},
        {"[", "{", false},
        {"\xC3\x89", "\xC3\xA9", false}, // É and é: not ASCII
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.a) + " ~ " + std::string(c.b)));
        EXPECT_EQ(equals_ignoring_ascii_case(c.a, c.b), c.equal);
        EXPECT_EQ(equals_ignoring_ascii_case(c.b, c.a), c.equal);
    }
}

TEST(Utf16Conversion, RoundTripsEveryKindOfSequence)
{
    const std::string texts[] = {"", "wmic", "C:\\Usuarios\\Jos\xC3\xA9",
                                 "\xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(from_utf16(to_utf16(text)), text);
    }
    EXPECT_EQ(to_utf16("Jos\xC3\xA9 \xF0\x9F\x98\x80"), u"Jos\u00E9 \U0001F600");
    EXPECT_EQ(from_utf16(u"Jos\u00E9 \U0001F600"), "Jos\xC3\xA9 \xF0\x9F\x98\x80");
}

TEST(Utf16Conversion, ReplacesIllFormedInput)
{
    EXPECT_EQ(to_utf16("a\xFF"
                       "b\xF0\x80\x80"),
              u"a\uFFFDb\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(to_utf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");
    const char16_t lone_high[] = {u'a', 0xD800, u'b', 0};
    const char16_t lone_low[] = {0xDFFF, 0};
    EXPECT_EQ(from_utf16(lone_high), "a" R "b");
    EXPECT_EQ(from_utf16(lone_low), R);
}

#undef R

} // namespace
} // namespace inventario
