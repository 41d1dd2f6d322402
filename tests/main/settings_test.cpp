#include "main/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "test_environment.h"

namespace inventario {
namespace {

using Setting = std::optional<std::string>;

TEST(ParseSettingsFile, ReadsKeysValuesAndSkipsWhatIsNoSetting)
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
        {"byte-order mark before the first key",
         "\xEF\xBB\xBF"
         "database_url = mysql://h/db\n",
         "mysql://h/db", std::nullopt},
        {"comments and blank lines",
         "# database_url = mysql://commented/db\n\n   \n; support_contact = x\n"
         "  # indented comment\nsupport_contact = a@b\n",
         std::nullopt, "a@b"},
        {"everything after the first equals sign is the value, #, ; and = included",
         "database_url = mysql://u:p=q#r;s@h/db?pool_min=1\n", "mysql://u:p=q#r;s@h/db?pool_min=1",
         std::nullopt},
        {"lines without an equals sign and unknown keys are ignored",
         "database_url\n[inventario]\nDatabase_URL = mysql://case/db\npool_min = 1\n"
         "support_contact = a@b\n",
         std::nullopt, "a@b"},
        {"an empty value does not configure the key", "database_url =\nsupport_contact = \t\n",
         std::nullopt, std::nullopt},
        {"the last of two lines with one key counts",
         "database_url = mysql://first/db\ndatabase_url = mysql://second/db\n", "mysql://second/db",
         std::nullopt},
        {"a line that is not UTF-8 is ignored, the others count",
         "support_contact = Pe\xF1"
         "a\ndatabase_url = mysql://h/db\n",
         "mysql://h/db", std::nullopt},
        {"non-ASCII values pass unchanged", "support_contact = soporte@compañía.es\n", std::nullopt,
         "soporte@compañía.es"},
        {"a byte-order mark elsewhere is no white space",
         "x=1\n\xEF\xBB\xBF"
         "database_url=a\n",
         std::nullopt, std::nullopt},
        {"empty file", "", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Settings settings = parse_settings_file(c.text);
        EXPECT_EQ(settings.database_url, c.database_url);
        EXPECT_EQ(settings.support_contact, c.support_contact);
    }
}

TEST(OverrideFromEnvironment, AVariableThatIsSetAndNotEmptyReplacesTheFileValue)
{
    const Settings file{"mysql://file/db", "file@example.org", std::nullopt};
    struct Case {
        const char* name;
        Setting url_variable;
        Setting contact_variable;
        Setting database_url;
        Setting support_contact;
    };
    const Case cases[] = {
        {"no variables", std::nullopt, std::nullopt, "mysql://file/db", "file@example.org"},
        {"both variables", "mysql://env/db", "env@example.org", "mysql://env/db",
         "env@example.org"},
        {"one variable", std::nullopt, "env@example.org", "mysql://file/db", "env@example.org"},
        {"empty variables are as unset", "", "", "mysql://file/db", "file@example.org"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Settings settings =
            override_from_environment(file, c.url_variable, c.contact_variable);
        EXPECT_EQ(settings.database_url, c.database_url);
        EXPECT_EQ(settings.support_contact, c.support_contact);
    }
    const Settings from_nothing =
        override_from_environment(Settings{}, "mysql://env/db", std::nullopt);
    EXPECT_EQ(from_nothing.database_url, "mysql://env/db");
    EXPECT_EQ(from_nothing.support_contact, std::nullopt);
}

// The text after its byte-order mark, as Notepad saves "Unicode" and "Unicode big endian".
std::string utf16(std::u16string_view text, bool big_endian)
{
    return big_endian ? std::string(testing::k_utf16be_mark) + testing::utf16be(text)
                      : std::string(testing::k_utf16le_mark) + testing::utf16le(text);
}

TEST(SettingsFileText, DecodesUtf8AndUtf16AndRefusesWhatIsNoText)
{
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> text; // nullopt: invalid_data with this message
        std::string message;
    };
    const Case cases[] = {
        {"UTF-8 as it is, byte-order mark included", "\xEF\xBB\xBFx = ñ\n", "\xEF\xBB\xBFx = ñ\n",
         ""},
        {"UTF-8 that is not well-formed stays for the line rule", "x = \xF1\n", "x = \xF1\n", ""},
        {"UTF-16LE after its mark", utf16(u"x = ñ😀\r\n", false), "x = ñ😀\r\n", ""},
        {"UTF-16BE after its mark", utf16(u"x = ñ😀\r\n", true), "x = ñ😀\r\n", ""},
        {"UTF-16 mark alone", "\xFF\xFE", "", ""},
        {"UTF-16 with an odd byte", utf16(u"x=1", false) + "x", std::nullopt,
         "UTF-16 text with an odd number of bytes"},
        {"UTF-16 with a lone high surrogate", utf16(u"x=\xD83D", false), std::nullopt,
         "UTF-16 text with an unpaired surrogate"},
        {"UTF-16 with a lone low surrogate", utf16(u"\xDE00x=1", true), std::nullopt,
         "UTF-16 text with an unpaired surrogate"},
        {"NUL bytes", "database_url = a\0b\n"s, std::nullopt,
         "not a text file: it holds NUL bytes"},
        {"UTF-16 without its mark",
         "x\0=\0"s
         "1\0"s,
         std::nullopt, "not a text file: it holds NUL bytes"},
        {"UTF-16 holding a NUL", utf16(u"x=\0"s, false), std::nullopt,
         "not a text file: it holds NUL bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto text = settings_file_text(c.bytes);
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

class ReadSettingsFile : public ::testing::Test {
protected:
    void write(std::string_view bytes) { testing::write_file(file, bytes); }

    std::string file_name() const
    {
        const std::u8string name = file.u8string();
        return std::string(name.begin(), name.end());
    }

    testing::TempFolder folder;
    std::filesystem::path file = folder.path() / "inventario.ini";
};

TEST_F(ReadSettingsFile, AnAbsentFileGivesNothingAndNoFailure)
{
    const Settings settings = read_settings_file(file);
    EXPECT_EQ(settings.database_url, std::nullopt);
    EXPECT_EQ(settings.support_contact, std::nullopt);
    EXPECT_EQ(settings.file_failure, std::nullopt);
}

TEST_F(ReadSettingsFile, AUtf16FileGivesItsSettings)
{
    write(utf16(u"database_url = mysql://u:contraseña@h/db\r\nsupport_contact = a@b\r\n", false));
    const Settings settings = read_settings_file(file);
    EXPECT_EQ(settings.database_url, "mysql://u:contraseña@h/db");
    EXPECT_EQ(settings.support_contact, "a@b");
    EXPECT_EQ(settings.file_failure, std::nullopt);
}

TEST_F(ReadSettingsFile, AFileThatCannotBeReadOrIsNoTextGivesNothingButItsFailure)
{
    using namespace std::string_literals;
    write("support_contact = a@b\ndatabase_url = \0\n"s);
    Settings settings = read_settings_file(file);
    EXPECT_EQ(settings.database_url, std::nullopt);
    EXPECT_EQ(settings.support_contact, std::nullopt);
    EXPECT_EQ(settings.file_failure,
              "cannot read " + file_name() + ": invalid data: not a text file: it holds NUL bytes");

    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    settings = read_settings_file(file);
    EXPECT_EQ(settings.database_url, std::nullopt);
    ASSERT_TRUE(settings.file_failure);
    EXPECT_TRUE(settings.file_failure->starts_with("cannot read " + file_name() + ": os error "))
        << *settings.file_failure;
}

} // namespace
} // namespace inventario
