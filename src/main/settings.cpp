#include "main/settings.h"

#include <array>
#include <cstddef>
#include <utility>

#include "inventory/process.h"
#include "inventory/text.h"

namespace inventario {

namespace {

constexpr std::string_view k_byte_order_mark = "\xEF\xBB\xBF";

void apply_line(std::string_view line, Settings& settings)
{
    // A line that is not UTF-8 cannot be trimmed or trusted; it is ignored like any other
    // malformed line, so that one bad byte elsewhere does not cost the whole file.
    if (!is_well_formed_utf8(line)) {
        return;
    }
    line = trim_white_space(line);
    if (line.empty() || line.front() == '#' || line.front() == ';') {
        return;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        return;
    }
    const std::string_view key = trim_white_space(line.substr(0, equals));
    // Everything after the first "=" is the value: a password may hold "=", "#" or ";".
    const std::string_view value = trim_white_space(line.substr(equals + 1));
    if (value.empty()) {
        return;
    }
    if (key == "database_url") {
        settings.database_url.emplace(value);
    } else if (key == "support_contact") {
        settings.support_contact.emplace(value);
    }
}

void override_with(std::optional<std::string>& setting, const std::optional<std::string>& variable)
{
    if (variable && !variable->empty()) {
        setting = *variable;
    }
}

} // namespace

Settings parse_settings_file(std::string_view text)
{
    if (text.starts_with(k_byte_order_mark)) {
        text.remove_prefix(k_byte_order_mark.size());
    }
    Settings settings;
    while (!text.empty()) {
        const std::size_t line_feed = text.find('\n');
        apply_line(text.substr(0, line_feed), settings);
        if (line_feed == std::string_view::npos) {
            break;
        }
        text.remove_prefix(line_feed + 1);
    }
    return settings;
}

Settings override_from_environment(Settings from_file,
                                   const std::optional<std::string>& database_url_variable,
                                   const std::optional<std::string>& support_contact_variable)
{
    override_with(from_file.database_url, database_url_variable);
    override_with(from_file.support_contact, support_contact_variable);
    return from_file;
}

Settings load_settings()
{
    Settings from_file;
    if (const auto folder = own_executable_folder()) {
        if (const auto text = read_whole_file(*folder / k_settings_file_name)) {
            from_file = parse_settings_file(*text);
        }
    }
    return override_from_environment(std::move(from_file),
                                     environment_variable(k_database_url_variable),
                                     environment_variable(k_support_contact_variable));
}

} // namespace inventario
