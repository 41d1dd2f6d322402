#include "base/settings_file.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "test_environment.h"

namespace inventario {
namespace {

using namespace std::string_literals;
using Setting = std::optional<std::string>;

constexpr std::array<std::string_view, 2> k_keys{"database_url", "support_contact"};

// Windows-1252 as far as these tests need it: Latin-1, which it equals for the letters used here.
std::optional<std::string> latin1(std::string_view bytes)
{
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

std::optional<std::string> no_other_code_page(std::string_view)
{
    return std::nullopt;
}

// The text after its byte-order mark, as Notepad saves "Unicode" and "Unicode big endian".
std::string utf16(std::u16string_view text, bool big_endian)
{
    return big_endian ? std::string(testing::k_utf16be_mark) + testing::utf16be(text)
                      : std::string(testing::k_utf16le_mark) + testing::utf16le(text);
}

TEST(SettingsFileText, DecodesEachFormAndNamesTheLineThatIsNoText)
{
    struct Case {
        const char* name;
        std::string bytes;
        OtherCodePage other_code_page;
        std::optional<std::string> text; // nullopt: invalid_data with this message
        std::string message;
    };
    const Case cases[] = {
        {"UTF-8 as it is", "x = ñ\n", latin1, "x = ñ\n", ""},
        {"UTF-8 after its byte-order mark", "\xEF\xBB\xBFx = ñ\n", latin1, "x = ñ\n", ""},
        {"UTF-16LE after its mark", utf16(u"x = ñ😀\r\n", false), latin1, "x = ñ😀\r\n", ""},
        {"UTF-16BE after its mark", utf16(u"x = ñ😀\r\n", true), latin1, "x = ñ😀\r\n", ""},
        {"UTF-16 mark alone", "\xFF\xFE", latin1, "", ""},
        {"not UTF-8 without a mark: the other code page",
         "[inventario]\r\nsupport_contact = Inform\xE1tica\r\n", latin1,
         "[inventario]\r\nsupport_contact = Informática\r\n", ""},
        {"not UTF-8 and no other code page: the first such line",
         "a = 1\nb = \xC3\xB1\r\nc=\xF1\nd=\xF1", no_other_code_page, std::nullopt,
         "line 3 is not UTF-8: save it as UTF-8"},
        {"on the first line", "\xF1", no_other_code_page, std::nullopt,
         "line 1 is not UTF-8: save it as UTF-8"},
        {"on the last line, without a line feed", "a\n\nb\xE2\x82", no_other_code_page,
         std::nullopt, "line 3 is not UTF-8: save it as UTF-8"},
        {"a UTF-8 mark says UTF-8: no other code page then", "\xEF\xBB\xBFx=1\ny=\xF1\n", latin1,
         std::nullopt, "line 2 is not UTF-8: save it as UTF-8"},
        {"UTF-16 with an odd byte", utf16(u"x=1", false) + "x", latin1, std::nullopt,
         "UTF-16 text with an odd number of bytes"},
        {"UTF-16 with a lone high surrogate", utf16(u"x=\xD83D", false), latin1, std::nullopt,
         "UTF-16 text with an unpaired surrogate"},
        {"UTF-16 with a lone low surrogate", utf16(u"\xDE00x=1", true), latin1, std::nullopt,
         "UTF-16 text with an unpaired surrogate"},
        {"NUL bytes", "database_url = a\0b\n"s, latin1, std::nullopt,
         "not a text file: it holds NUL bytes"},
        {"UTF-16 without its mark", "x\0=\0\xF1\0"s, latin1, std::nullopt,
         "not a text file: it holds NUL bytes"},
        {"UTF-16 holding a NUL", utf16(u"x=\0"s, false), latin1, std::nullopt,
         "not a text file: it holds NUL bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto text = settings_file_text(c.bytes, c.other_code_page);
        if (c.text) {
            ASSERT_TRUE(text) << text.error().message;
            EXPECT_EQ(*text, *c.text);
        } else {
            ASSERT_FALSE(text) << *text;
            EXPECT_EQ(text.error().kind, FailureKind::invalid_data);
            EXPECT_EQ(text.error().message, c.message);
        }
    }
}

TEST(ParseSettingsText, ReadsKeysAsWindowsReadsThemAndSkipsWhatIsNoSetting)
{
    struct Case {
        const char* name;
        std::string text;
        Setting database_url;
        Setting support_contact;
    };
    const Case cases[] = {
        {"both keys", "database_url=mysql://u:p@h/db\nsupport_contact=it@example.org\n",
         "mysql://u:p@h/db", "it@example.org"},
        {"white space around key and value, CRLF, no final line feed",
         "  database_url \t=  mysql://h/db \r\n\tsupport_contact= it@example.org  ", "mysql://h/db",
         "it@example.org"},
        {"keys in any letter case", "DATABASE_URL = mysql://h/db\r\nSupport_Contact = a@b\r\n",
         "mysql://h/db", "a@b"},
        {"section lines are ignored, the keys in every section count",
         "[inventario]\r\ndatabase_url = mysql://h/db\r\n  [other] \r\nsupport_contact = a@b\r\n",
         "mysql://h/db", "a@b"},
        {"comments and blank lines",
         "# database_url = mysql://commented/db\n\n   \n; support_contact = x\n"
         "  # indented comment\nsupport_contact = a@b\n",
         std::nullopt, "a@b"},
        {"everything after the first equals sign is the value, #, ; and = included",
         "database_url = mysql://u:p=q#r;s@h/db?pool_min=1\n", "mysql://u:p=q#r;s@h/db?pool_min=1",
         std::nullopt},
        {"a pair of double or single quotes goes, what is inside stays as it is",
         "database_url = \"mysql://u:'p\"@h/db\"\nsupport_contact = '  Informática \"IT\" '\n",
         "mysql://u:'p\"@h/db", "  Informática \"IT\" "},
        {"one pair only: a value that really is quoted goes inside another pair",
         "database_url = '\"mysql://h/db\"'\nsupport_contact = \"'a@b'\"\n", "\"mysql://h/db\"",
         "'a@b'"},
        {"quotes that are no pair stay", "database_url = \"mysql://h/db'\nsupport_contact = \"\n",
         "\"mysql://h/db'", "\""},
        {"a quote on one side only stays", "database_url = mysql://h/db\"\nsupport_contact = 'a\n",
         "mysql://h/db\"", "'a"},
        {"lines without an equals sign and unknown keys are ignored",
         "database_url\npool_min = 1\nsupport_contact = a@b\n", std::nullopt, "a@b"},
        {"an empty value, quoted or not, does not configure the key",
         "database_url = \"\"\nsupport_contact = \t\n", std::nullopt, std::nullopt},
        {"the last of two lines with one key counts, in any letter case",
         "database_url = mysql://first/db\nDatabase_Url = mysql://second/db\n", "mysql://second/db",
         std::nullopt},
        {"non-ASCII values pass unchanged", "support_contact = soporte@compañía.es\n", std::nullopt,
         "soporte@compañía.es"},
        {"a byte-order mark inside is no white space",
         "x=1\n\xEF\xBB\xBF"
         "database_url=a\n",
         std::nullopt, std::nullopt},
        {"empty text", "", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SettingsFileValues found = parse_settings_text(c.text, k_keys);
        ASSERT_EQ(found.values.size(), 2u);
        EXPECT_EQ(found.values[0], c.database_url);
        EXPECT_EQ(found.values[1], c.support_contact);
    }
}

TEST(ParseSettingsText, NamesUnknownKeysCloseToAKnownOne)
{
    using Misses = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* name;
        std::string text;
        Misses near_misses;
    };
    const Case cases[] = {
        {"other separators or none",
         "database-url = x\nSupport Contact = y\n",
         {{"database-url", "database_url"}, {"Support Contact", "support_contact"}}},
        {"no separator, capitals", "DATABASEURL = x\n", {{"DATABASEURL", "database_url"}}},
        {"a letter missing, two swapped",
         "suport_contact = x\ndatabsae_url = y\n",
         {{"suport_contact", "support_contact"}, {"databsae_url", "database_url"}}},
        {"a letter wrong", "database_uri = z\n", {{"database_uri", "database_url"}}},
        {"two letters off", "dtabase_ur = x\n", {{"dtabase_ur", "database_url"}}},
        {"the first near miss of each key",
         "database-url = x\ndatabase.url = y\n",
         {{"database-url", "database_url"}}},
        {"far from every key",
         "url = x\npool_min = 1\ndatabase = x\nsupport = y\ndb_url = z\n",
         {}},
        {"three letters off", "databse_ul_x = x\n", {}},
        {"an empty value is no setting at all", "database-url =\n", {}},
        {"a known key is no near miss", "Database_URL = x\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SettingsFileValues found = parse_settings_text(c.text, k_keys);
        Misses misses;
        for (const NearMissKey& miss : found.near_misses) {
            misses.emplace_back(miss.written, std::string(miss.known));
        }
        EXPECT_EQ(misses, c.near_misses);
    }
}

class ReadSettingsFile : public ::testing::Test {
protected:
    SettingsFileRead read() const { return read_settings_file(file, k_keys); }

    std::string file_name() const
    {
        const std::u8string name = file.u8string();
        return std::string(name.begin(), name.end());
    }

    testing::TempFolder folder;
    std::filesystem::path file = folder.path() / "inventario.ini";
};

TEST_F(ReadSettingsFile, GivesTheSettingsOfTheFile)
{
    folder.write("inventario.ini",
                 utf16(u"[inventario]\r\nDatabase_URL = \"mysql://u:contraseña@h/db\"\r\n", false));
    const SettingsFileRead settings = read();
    EXPECT_EQ(settings.found.values, (std::vector<Setting>{"mysql://u:contraseña@h/db", {}}));
    EXPECT_EQ(settings.failure, std::nullopt);
    EXPECT_EQ(settings.misnamed, std::nullopt);
    EXPECT_EQ(settings_file_hints(settings, "inventario.ini"), "");
}

TEST_F(ReadSettingsFile, AnAbsentFileGivesNothingButAFileThatASlipNamedSo)
{
    SettingsFileRead settings = read();
    EXPECT_EQ(settings.found.values, (std::vector<Setting>{{}, {}}));
    EXPECT_EQ(settings.failure, std::nullopt);
    EXPECT_EQ(settings.misnamed, std::nullopt);

    for (const char* name : {"inventario.txt", "inventario.ini.txt"}) {
        SCOPED_TRACE(name);
        folder.write(name, "database_url = mysql://h/db\n");
        settings = read();
        // Named, not read.
        EXPECT_EQ(settings.found.values, (std::vector<Setting>{{}, {}}));
        EXPECT_EQ(settings.failure, std::nullopt);
        EXPECT_EQ(settings.misnamed, name);
        EXPECT_EQ(settings_file_hints(settings, "inventario.ini"),
                  " (the folder of the program holds " + std::string(name) +
                      ": rename it to inventario.ini)");
    }
    // Beside a file that is there, it does not matter.
    folder.write("inventario.ini", "database-url = mysql://h/db\n");
    settings = read();
    EXPECT_EQ(settings.misnamed, std::nullopt);
    EXPECT_EQ(settings_file_hints(settings, "inventario.ini"),
              " (inventario.ini has `database-url`: did you mean `database_url`?)");
}

TEST_F(ReadSettingsFile, AFileThatCannotBeReadGivesNothingButItsFailure)
{
    struct Case {
        const char* name;
        std::optional<std::string> bytes; // nullopt: a folder of that name
        std::string failure;              // after "cannot read <path>: "
    };
    const std::string too_large = "invalid data: is larger than 1048576 bytes";
    const Case cases[] = {
        {"NUL bytes", "support_contact = a@b\ndatabase_url = \0\n"s,
         "invalid data: not a text file: it holds NUL bytes"},
        {"one byte more than the bound", "support_contact = a@b\n" + std::string(1048555, ' '),
         too_large},
        {"a folder", std::nullopt,
         "os error " + std::to_string(testing::folder_read_error_code()) + ": " +
             testing::system_message(testing::folder_read_error_code())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(file);
        if (c.bytes) {
            folder.write("inventario.ini", *c.bytes);
        } else {
            std::filesystem::create_directory(file);
        }
        const SettingsFileRead settings = read();
        EXPECT_EQ(settings.found.values, (std::vector<Setting>{{}, {}}));
        EXPECT_EQ(settings.failure, "cannot read " + file_name() + ": " + c.failure);
    }
    // The bound itself is read.
    std::filesystem::remove_all(file);
    folder.write("inventario.ini", "support_contact = a@b\n" + std::string(1048554, ' '));
    EXPECT_EQ(read().failure, std::nullopt);
    EXPECT_EQ(read().found.values[1], "a@b");
}

TEST(ReadSettingsFileExample, TheShippedExampleGivesItsValues)
{
    // Its section line and its quoted value are read as docs/deploying.md says.
    const SettingsFileRead example = read_settings_file(
        std::filesystem::absolute(INVENTARIO_EXAMPLE_INI).make_preferred(), k_keys);
    EXPECT_EQ(example.failure, std::nullopt);
    EXPECT_EQ(example.found.values,
              (std::vector<Setting>{
                  "mysql://inventario:PASSWORD@db.example.org:3306/inventario?pool_min=1",
                  "Soporte <soporte@example.org>"}));
    EXPECT_TRUE(example.found.near_misses.empty());
}

} // namespace
} // namespace inventario
