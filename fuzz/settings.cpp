// The settings file parser over arbitrary bytes: every value it keeps is a non-empty, trimmed
// piece of one line of well-formed UTF-8, and a line added at the end wins.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/text.h"
#include "main/settings.h"
#include "require.h"

using inventario_fuzz::require;

namespace {

void check_value(const std::optional<std::string>& value, std::string_view text)
{
    if (!value) {
        return;
    }
    require(!value->empty(), "a kept value is not empty");
    require(inventario::is_well_formed_utf8(*value), "a kept value is well-formed UTF-8");
    require(value->find('\n') == std::string::npos, "a kept value lies on one line");
    require(inventario::trim_white_space(*value).size() == value->size(),
            "a kept value has no White_Space at either end");
    require(text.find(*value) != std::string_view::npos, "a kept value is a piece of the file");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const inventario::Settings settings = inventario::parse_settings_file(text);
    check_value(settings.database_url, text);
    check_value(settings.support_contact, text);
    if (text.find("database_url") == std::string_view::npos) {
        require(!settings.database_url, "database_url comes only from its key");
    }
    if (text.find("support_contact") == std::string_view::npos) {
        require(!settings.support_contact, "support_contact comes only from its key");
    }

    const std::string extended = std::string{text} + "\ndatabase_url = mysql://h/db\n";
    const inventario::Settings later = inventario::parse_settings_file(extended);
    require(later.database_url == "mysql://h/db", "of a key given twice the last one counts");
    require(later.support_contact == settings.support_contact,
            "a line for one key leaves the other alone");
    return 0;
}
