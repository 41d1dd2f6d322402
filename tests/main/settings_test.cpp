#include "main/settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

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
    const Settings file{"mysql://file/db", "file@example.org"};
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

} // namespace
} // namespace inventario
