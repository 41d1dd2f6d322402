/*
 * Reads a key=value settings file into values for a fixed list of known keys. read_settings_file
 * reads the bytes under a size bound. settings_file_text turns UTF-16, UTF-8 with or without a
 * mark, or another code page into UTF-8. parse_settings_text then feeds each line to apply_line,
 * which stores values by the index of their key and notes keys that look like slips.
 * settings_file_hints turns those near misses, and a misnamed file beside an absent one, into text
 * for a message.
 */
#include "base/settings_file.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "base/ansi_code_page.h"
#include "base/edit_distance.h"
#include "base/files.h"
#include "base/text.h"

namespace inventario {

namespace {

constexpr std::string_view k_byte_order_mark = "\xEF\xBB\xBF";

// The 16-bit units of UTF-16 bytes, in the byte order given, when every surrogate is paired.
std::expected<std::u16string, Failure> utf16_units(std::string_view bytes, bool big_endian)
{
    // Each unit takes two bytes, so a cut file leaves one byte over.
    if (bytes.size() % 2 != 0) {
        return std::unexpected(
            Failure{FailureKind::invalid_data, 0, "UTF-16 text with an odd number of bytes"});
    }
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        // For example, the bytes 41 00 give 0x0041 when read little-endian and 0x4100 when read
        // big-endian.
        units[i] =
            static_cast<char16_t>(big_endian ? (first << 8) | second : (second << 8) | first);
    }
    for (std::size_t i = 0; i < units.size(); ++i) {
        const bool high = units[i] >= 0xD800 && units[i] <= 0xDBFF;
        const bool low = units[i] >= 0xDC00 && units[i] <= 0xDFFF;
        // A high surrogate followed by a low one is a pair, and both are skipped, as with D83D
        // DE00. A low surrogate alone, or a high one without its partner, fails.
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            ++i;
        } else if (high || low) {
            return std::unexpected(
                Failure{FailureKind::invalid_data, 0, "UTF-16 text with an unpaired surrogate"});
        }
    }
    return units;
}

// The number, from 1, of the first line that is not well-formed UTF-8.
std::size_t first_line_not_utf8(std::string_view text)
{
    std::size_t number = 1;
    // The loop passes lines while the text before the next line feed is well-formed; when no line
    // feed is left, the rest is the last line and the bad one. For example, a, line feed, byte FF,
    // line feed gives 2.
    for (std::size_t line_feed = text.find('\n');
         line_feed != std::string_view::npos && is_well_formed_utf8(text.substr(0, line_feed));
         line_feed = text.find('\n')) {
        text.remove_prefix(line_feed + 1);
        ++number;
    }
    return number;
}

// Lower case, without the separators that people put between words.
std::string folded(std::string_view key)
{
    std::string text;
    for (const char c : key) {
        if (c != '_' && c != '-' && c != '.' && c != ' ') {
            text += ascii_lower(c);
        }
    }
    return text;
}

// Whether an unknown key looks like a slip of the known one: the same words with other
// separators or none, or one or two letters off (one for a short key).
bool is_near_miss(std::string_view written, std::string_view known)
{
    // A bound on the work of edit_distance for a long unknown key.
    if (written.size() > 64) {
        return false;
    }
    const std::string a = folded(written);
    const std::string b = folded(known);
    if (a == b) {
        return true;
    }
    // The allowance depends on the length of the known key as written, separators included. For
    // example, "password" allows 2, so "pasword", one letter off, is a near miss.
    const std::size_t allowed = known.size() >= 8 ? 2 : 1;
    const std::size_t longer = std::max(a.size(), b.size());
    const std::size_t shorter = std::min(a.size(), b.size());
    // The length difference is checked first, so keys too far apart in length skip edit_distance.
    // An empty folded key, such as one made only of separators, never matches.
    return !a.empty() && longer - shorter <= allowed && edit_distance(a, b) <= allowed;
}

// A value enclosed in a matching pair of quotes, without them, as Windows' own reader gives it.
std::string_view unquoted(std::string_view value)
{
    // For example, 'abc' and "abc" both give abc, while "abc' and a lone quote character stay as
    // they are.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

void apply_line(std::string_view line, std::span<const std::string_view> known_keys,
                SettingsFileValues& found)
{
    // The trim also removes the carriage return of a CRLF line ending.
    line = trim_white_space(line);
    if (line.empty() || line.front() == '#' || line.front() == ';' || line.front() == '[') {
        return;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        return;
    }
    const std::string_view key = trim_white_space(line.substr(0, equals));
    // Everything after the first "=" is the value: a password may hold "=", "#" or ";".
    const std::string_view value = unquoted(trim_white_space(line.substr(equals + 1)));
    // An empty value is ignored, so it leaves an earlier value of the same key in place.
    if (value.empty()) {
        return;
    }
    for (std::size_t i = 0; i < known_keys.size(); ++i) {
        if (equals_ignoring_ascii_case(key, known_keys[i])) {
            // emplace replaces an earlier value, so for a key given twice the last one counts.
            found.values[i].emplace(value);
            return;
        }
    }
    // A line gives at most one near miss, and each known key is named at most once: a known key
    // already named by an earlier line is skipped.
    for (const std::string_view known : known_keys) {
        const bool named = std::ranges::any_of(
            found.near_misses, [known](const NearMissKey& miss) { return miss.known == known; });
        if (!named && is_near_miss(key, known)) {
            found.near_misses.push_back(NearMissKey{std::string(key), known});
            return;
        }
    }
}

std::string utf8_path(const std::filesystem::path& path)
{
    // u8string gives the name as UTF-8 on every platform; its bytes are copied into a std::string.
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

// A file that Notepad or Explorer made of the name: "<name>.txt" with file name extensions
// hidden, or "<stem>.txt".
std::optional<std::string> misnamed_beside(const std::filesystem::path& path)
{
    std::filesystem::path with_txt = path;
    with_txt += ".txt";
    std::filesystem::path as_txt = path;
    as_txt.replace_extension(".txt");
    // exists with an error_code reports false on an error, so a candidate that cannot be checked
    // counts as absent.
    for (const std::filesystem::path& candidate : {with_txt, as_txt}) {
        std::error_code error;
        if (std::filesystem::exists(candidate, error)) {
            return utf8_path(candidate.filename());
        }
    }
    return std::nullopt;
}

} // namespace

std::expected<std::string, Failure> settings_file_text(std::string_view bytes,
                                                       OtherCodePage other_code_page)
{
    std::string text;
    const bool little_endian = bytes.starts_with("\xFF\xFE");
    // FF FE marks little-endian UTF-16 and FE FF marks big-endian; the two bytes of the mark are
    // left out.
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
    const bool marked = text.starts_with(k_byte_order_mark);
    if (marked) {
        text.erase(0, k_byte_order_mark.size());
    }
    if (is_well_formed_utf8(text)) {
        return text;
    }
    // A UTF-8 mark declares the encoding, so a marked file that is not UTF-8 is never offered to
    // other_code_page.
    if (!marked) {
        if (auto other = other_code_page(text)) {
            return std::move(*other);
        }
    }
    return std::unexpected(Failure{FailureKind::invalid_data, 0,
                                   "line " + std::to_string(first_line_not_utf8(text)) +
                                       " is not UTF-8: save it as UTF-8"});
}

SettingsFileValues parse_settings_text(std::string_view text,
                                       std::span<const std::string_view> known_keys)
{
    SettingsFileValues found;
    found.values.resize(known_keys.size());
    while (!text.empty()) {
        const std::size_t line_feed = text.find('\n');
        // The last line is applied even without a final line feed; a final line feed leaves empty
        // text, which ends the loop.
        apply_line(text.substr(0, line_feed), known_keys, found);
        if (line_feed == std::string_view::npos) {
            break;
        }
        text.remove_prefix(line_feed + 1);
    }
    return found;
}

SettingsFileRead read_settings_file(const std::filesystem::path& path,
                                    std::span<const std::string_view> known_keys)
{
    SettingsFileRead read;
    // Sized before any early return, so every result has one slot per known key.
    read.found.values.resize(known_keys.size());
    const auto failed = [&path, &read](const Failure& failure) {
        read.failure = "cannot read " + utf8_path(path) + ": " + describe(failure);
        return std::move(read);
    };
    const auto bytes = read_regular_file(path, k_max_settings_file_size);
    if (!bytes) {
        if (is_missing_file(bytes.error())) {
            // An absent file is no failure: the environment may hold every setting.
            read.misnamed = misnamed_beside(path);
            return read;
        }
        return failed(bytes.error());
    }
    const auto text = settings_file_text(*bytes, from_ansi_code_page);
    if (!text) {
        return failed(text.error());
    }
    read.found = parse_settings_text(*text, known_keys);
    return read;
}

std::string settings_file_hints(const SettingsFileRead& read, std::string_view file_name)
{
    std::string hints;
    for (const NearMissKey& miss : read.found.near_misses) {
        // For example, " (inventario.ini has `pasword`: did you mean `password`?)". Near misses
        // come in the order their lines were read.
        hints.append(" (").append(file_name).append(" has `").append(miss.written);
        hints.append("`: did you mean `").append(miss.known).append("`?)");
    }
    if (read.misnamed) {
        hints.append(" (the folder of the program holds ").append(*read.misnamed);
        hints.append(": rename it to ").append(file_name).append(")");
    }
    return hints;
}

} // namespace inventario
