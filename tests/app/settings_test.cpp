#include "app/settings.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "main/inventario_settings.h"
#include "report/report_settings.h"

namespace inventario {
namespace {

using Setting = std::optional<std::string>;

TEST(OverrideFromEnvironment, AVariableThatIsSetAndNotEmptyReplacesTheFileValue)
{
    const Settings file{"mysql://file/db", "file@example.org", std::nullopt, ""};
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
        const std::array variables{c.url_variable, c.contact_variable};
        const Settings settings = override_from_environment(k_inventario_settings, file, variables);
        EXPECT_EQ(settings.database_url, c.database_url);
        EXPECT_EQ(settings.support_contact, c.support_contact);
    }
    const std::array<Setting, 2> url_only{"mysql://env/db", std::nullopt};
    const Settings from_nothing =
        override_from_environment(k_inventario_settings, Settings{}, url_only);
    EXPECT_EQ(from_nothing.database_url, "mysql://env/db");
    EXPECT_EQ(from_nothing.support_contact, std::nullopt);
}

TEST(MissingDatabaseUrlText, SaysWhyAndWhatTheFileSuggests)
{
    struct Case {
        const char* name;
        SettingsFileRead read;
        std::string text;
    };
    const std::string missing{
        "database_url is not configured in inventario.ini or INVENTARIO_DATABASE_URL"};
    const Case cases[] = {
        {"nothing in the file", {.found = {.values = {{}, {}}}}, missing},
        {"near misses of both keys",
         {.found = {.values = {{}, {}},
                    .near_misses = {{"database-url", "database_url"},
                                    {"suport_contact", "support_contact"}}}},
         missing + " (inventario.ini has `database-url`: did you mean `database_url`?)"
                   " (inventario.ini has `suport_contact`: did you mean `support_contact`?)"},
        {"a misnamed file",
         {.found = {.values = {{}, {}}}, .misnamed = "inventario.ini.txt"},
         missing + " (the folder of the program holds inventario.ini.txt: rename it to "
                   "inventario.ini)"},
        {"the failure of a file that could not be read",
         {.found = {.values = {{}, {}}}, .failure = "cannot read x: os error 5: Access denied."},
         "cannot read x: os error 5: Access denied."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(missing_database_url_text(k_inventario_settings,
                                            settings_from_file(k_inventario_settings, c.read)),
                  c.text);
    }
    // The report's table names its own file and variable, and its file's keys.
    const SettingsFileRead report_read{
        .found = {.values = {{}}, .near_misses = {{"databaseurl", "database_url"}}}};
    EXPECT_EQ(missing_database_url_text(k_report_settings,
                                        settings_from_file(k_report_settings, report_read)),
              "database_url is not configured in inventario-informe.ini or "
              "INVENTARIO_INFORME_DATABASE_URL (inventario-informe.ini has `databaseurl`: did "
              "you mean `database_url`?)");
    // The environment supplies the URL: the settings carry it, whatever the file lacked.
    SettingsFileRead contact_only{.found = {.values = {{}, "a@b"}}};
    const std::array<Setting, 2> url_only{"mysql://h/db", std::nullopt};
    const Settings settings = override_from_environment(
        k_inventario_settings, settings_from_file(k_inventario_settings, contact_only), url_only);
    EXPECT_EQ(settings.database_url, "mysql://h/db");
    EXPECT_EQ(settings.support_contact, "a@b");
}

} // namespace
} // namespace inventario
