#include "main/settings.h"

#include <array>
#include <cstddef>
#include <utility>

#include "base/environment.h"
#include "base/files.h"
#include "base/text.h"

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

// The 16-bit units of UTF-16 bytes, in the byte order given, when every surrogate is paired.
std::expected<std::u16string, Failure> utf16_units(std::string_view bytes, bool big_endian)
{
    if (bytes.size() % 2 != 0) {
        return std::unexpected(
            Failure{FailureKind::invalid_data, 0, "UTF-16 text with an odd number of bytes"});
    }
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        units[i] =
            static_cast<char16_t>(big_endian ? (first << 8) | second : (second << 8) | first);
    }
    for (std::size_t i = 0; i < units.size(); ++i) {
        const bool high = units[i] >= 0xD800 && units[i] <= 0xDBFF;
        const bool low = units[i] >= 0xDC00 && units[i] <= 0xDFFF;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            ++i;
        } else if (high || low) {
            return std::unexpected(
                Failure{FailureKind::invalid_data, 0, "UTF-16 text with an unpaired surrogate"});
        }
    }
    return units;
}

void override_with(std::optional<std::string>& setting, const std::optional<std::string>& variable)
{
    if (variable && !variable->empty()) {
        setting = *variable;
    }
}

} // namespace

std::expected<std::string, Failure> settings_file_text(std::string_view bytes)
{
    std::string text;
    const bool little_endian = bytes.starts_with("\xFF\xFE");
    if (little_endian || bytes.starts_with("\xFE\xFF")) {
        auto units = utf16_units(bytes.substr(2), !little_endian);
        if (!units) {
            return std::unexpected(std::move(units.error()));
        }
        text = from_utf16(*units);
    } else {
        text.assign(bytes);
    }
    // Text has no NUL; a file with them is binary, or UTF-16 that lost its byte-order mark.
    if (text.find('\0') != std::string::npos) {
        return std::unexpected(
            Failure{FailureKind::invalid_data, 0, "not a text file: it holds NUL bytes"});
    }
    return text;
}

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

Settings read_settings_file(const std::filesystem::path& path)
{
    const auto failed = [&path](const Failure& failure) {
        const std::u8string name = path.u8string();
        std::string text = "cannot read ";
        text.append(name.begin(), name.end());
        text += ": ";
        text += describe(failure);
        Settings none;
        none.file_failure = std::move(text);
        return none;
    };
    const auto bytes = read_whole_file(path);
    if (!bytes) {
        // An absent file is no failure: the environment may hold every setting.
        return is_missing_file(bytes.error()) ? Settings{} : failed(bytes.error());
    }
    const auto text = settings_file_text(*bytes);
    if (!text) {
        return failed(text.error());
    }
    return parse_settings_file(*text);
}

Settings load_settings()
{
    Settings from_file;
    if (const auto folder = own_executable_folder()) {
        from_file = read_settings_file(*folder / k_settings_file_name);
    }
    return override_from_environment(std::move(from_file),
                                     environment_variable(k_database_url_variable),
                                     environment_variable(k_support_contact_variable));
}

} // namespace inventario
