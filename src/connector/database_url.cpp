#include "connector/database_url.h"

#include <cstddef>
#include <limits>
#include <utility>

#include "base/text.h"
#include "base/whole_number.h"
#include "connector/database_error.h"

namespace inventario {

namespace {

// A percent-encoded component as UTF-8 text; nullopt when the component is empty. A NUL (%00)
// is refused: the client takes these as C strings and would silently cut them there.
std::expected<std::optional<std::string>, std::string> decoded_component(std::string_view encoded,
                                                                         std::string_view part)
{
    if (encoded.empty()) {
        return std::nullopt;
    }
    std::string decoded = decode_utf8(percent_decode(encoded));
    if (decoded.contains('\0')) {
        return std::unexpected(
            url_parse_failure_text("the " + std::string(part) + " in database_url holds %00"));
    }
    return decoded;
}

// One name and value of an application/x-www-form-urlencoded text: "+" is a space, then
// percent-decoding, then UTF-8 decoding with replacement.
std::string form_decode(std::string_view text)
{
    std::string spaced{text};
    for (char& c : spaced) {
        if (c == '+') {
            c = ' ';
        }
    }
    return decode_utf8(percent_decode(spaced));
}

std::string invalid_value_text(std::string_view value, std::string_view name)
{
    std::string text = "Invalid value `";
    text += value;
    text += "' for URL parameter `";
    text += name;
    text += "'";
    return text;
}

std::optional<bool> parse_switch(std::string_view value)
{
    if (value == "true") {
        return true;
    }
    if (value == "false") {
        return false;
    }
    return std::nullopt;
}

// Applies one query parameter to the options; on failure the URL text.
std::expected<void, std::string> apply_parameter(ConnectionOptions& options, std::string_view name,
                                                 std::string_view value)
{
    if (name == "pool_min" || name == "pool_max") {
        const bool is_max = name == "pool_max";
        const std::optional<std::int64_t> number = parse_whole_number(value);
        // A maximum of 0 leaves no room for the one connection a submission takes.
        if (!number || *number < 0 || (is_max && *number == 0)) {
            return std::unexpected(invalid_value_text(value, name));
        }
        (is_max ? options.pool_max : options.pool_min) = *number;
        return {};
    }
    if (name == "check_health" || name == "reset_connection") {
        const std::optional<bool> on = parse_switch(value);
        if (!on) {
            return std::unexpected(invalid_value_text(value, name));
        }
        (name == "check_health" ? options.check_health : options.reset_connection) = *on;
        return {};
    }
    if (name == "read_timeout" || name == "write_timeout") {
        const std::optional<std::int64_t> seconds = parse_whole_number(value);
        if (!seconds || *seconds < 0 || *seconds > std::numeric_limits<unsigned>::max()) {
            return std::unexpected(invalid_value_text(value, name));
        }
        (name == "read_timeout" ? options.read_timeout_seconds : options.write_timeout_seconds) =
            static_cast<unsigned>(*seconds);
        return {};
    }
    if (name == "ssl_mode") {
        constexpr std::pair<std::string_view, SslMode> modes[] = {
            {"disabled", SslMode::disabled},
            {"required", SslMode::required},
            {"verify_ca", SslMode::verify_ca},
            {"verify_identity", SslMode::verify_identity}};
        for (const auto& [text, mode] : modes) {
            if (value == text) {
                options.ssl_mode = mode;
                return {};
            }
        }
        return std::unexpected(invalid_value_text(value, name));
    }
    if (name == "ssl_ca" || name == "server_public_key") {
        if (value.empty()) {
            return std::unexpected(invalid_value_text(value, name));
        }
        // The path is opened as a C string: a NUL would cut it and name another file.
        if (value.contains('\0')) {
            return std::unexpected(
                url_parse_failure_text("the " + std::string{name} + " in database_url holds %00"));
        }
        (name == "ssl_ca" ? options.ssl_ca : options.server_public_key) = std::string{value};
        return {};
    }
    std::string text = "Unknown URL parameter `";
    text += name;
    text += "'";
    return std::unexpected(std::move(text));
}

// How an unencoded "/", "?" or "#" in the password would cut the user information short.
enum class CutShort {
    no,
    // The authority ends at a "?" or "#" without naming a user, and an "@" follows.
    at_question_mark_or_hash,
    // Any other "@" after the end of the authority: the password holds "/" (or "?" or "#" after
    // an "@"), and what stands between its two "@" would be taken for the host.
    elsewhere,
};

// Whether the user information of a mysql: URL was cut short. Parsed on, the rest of the
// password would turn up as a host (looked up in DNS, shown in "Could not connect"), a port, a
// path or a parameter. An "@" that really belongs after the host must be written "%40".
CutShort user_information_cut_short(std::string_view text)
{
    std::string url;
    url.reserve(text.size());
    for (const char c : text) {
        // The parser drops these wherever they stand, and ignores what leads the text.
        if (c != '\t' && c != '\n' && c != '\r' &&
            (!url.empty() || static_cast<unsigned char>(c) > 0x20)) {
            url += c;
        }
    }
    const std::size_t colon = url.find(':');
    if (colon != 5 || !equals_ignoring_ascii_case(std::string_view{url}.substr(0, 5), "mysql")) {
        return CutShort::no;
    }
    const std::string_view rest = std::string_view{url}.substr(colon + 1);
    if (!rest.starts_with("//")) {
        return CutShort::no;
    }
    const std::string_view after_slashes = rest.substr(2);
    const std::size_t end = after_slashes.find_first_of("/?#");
    if (end == std::string_view::npos || after_slashes.find('@', end) == std::string_view::npos) {
        return CutShort::no;
    }
    return after_slashes[end] != '/' && !after_slashes.substr(0, end).contains('@')
               ? CutShort::at_question_mark_or_hash
               : CutShort::elsewhere;
}

// Applies the parameters of the query in their order, as a form decodes them: "&" between
// pairs, the value after the first "=", an empty pair skipped.
std::expected<void, std::string> apply_query(ConnectionOptions& options, std::string_view query)
{
    std::size_t begin = 0;
    while (begin <= query.size()) {
        const std::size_t end = std::min(query.find('&', begin), query.size());
        const std::string_view pair = query.substr(begin, end - begin);
        begin = end + 1;
        if (pair.empty()) {
            continue;
        }
        const std::size_t equals = pair.find('=');
        const std::string name = form_decode(pair.substr(0, equals));
        const std::string value =
            equals == std::string_view::npos ? std::string{} : form_decode(pair.substr(equals + 1));
        if (auto applied = apply_parameter(options, name, value); !applied) {
            return applied;
        }
    }
    return {};
}

} // namespace

std::expected<ConnectionOptions, std::string> parse_database_url(std::string_view text)
{
    switch (user_information_cut_short(text)) {
    case CutShort::no:
        break;
    case CutShort::at_question_mark_or_hash:
        return std::unexpected(
            url_parse_failure_text("the password in database_url holds an unencoded ? or #"));
    case CutShort::elsewhere:
        return std::unexpected(url_parse_failure_text(
            "the password in database_url holds an unencoded /, ? or # (or an @ after the host "
            "is not written %40)"));
    }
    const std::expected<ParsedUrl, std::string> parsed = parse_url(text);
    if (!parsed) {
        return std::unexpected(url_parse_failure_text(parsed.error()));
    }
    const ParsedUrl& url = *parsed;
    if (url.scheme != "mysql") {
        return std::unexpected("URL scheme `" + url.scheme + "' is not supported");
    }
    // An empty host is a valid URL but names no server to connect to.
    if (!url.host || url.host->empty()) {
        return std::unexpected(std::string{"Invalid or incomplete connection URL"});
    }

    ConnectionOptions options;
    options.host = *url.host;
    options.connect_host = options.host.front() == '['
                               ? options.host.substr(1, options.host.size() - 2)
                               : options.host;
    if (url.port) {
        options.port = *url.port;
    }
    // With a host, the path is empty or starts with "/"; the database is its first segment.
    const std::string_view path =
        url.path.empty() ? std::string_view{} : std::string_view{url.path}.substr(1);
    auto user = decoded_component(url.username, "user");
    auto password = decoded_component(url.password, "password");
    auto database = decoded_component(path.substr(0, path.find('/')), "database");
    for (const auto* decoded : {&user, &password, &database}) {
        if (!*decoded) {
            return std::unexpected(decoded->error());
        }
    }
    options.user = std::move(*user);
    options.password = std::move(*password);
    options.database = std::move(*database);

    if (url.query) {
        if (auto applied = apply_query(options, *url.query); !applied) {
            return std::unexpected(std::move(applied.error()));
        }
    }
    if (options.pool_min > options.pool_max) {
        return std::unexpected("Invalid pool constraints: pool_min (" +
                               std::to_string(options.pool_min) + ") > pool_max (" +
                               std::to_string(options.pool_max) + ")");
    }
    return options;
}

} // namespace inventario
