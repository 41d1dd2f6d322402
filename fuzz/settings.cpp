// The settings file reader over arbitrary bytes: its text is well-formed UTF-8 without NUL, every
// value it keeps is a non-empty piece of one line of that text, only a key in some letter case
// gives a value, and a line added at the end wins.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/settings_file.h"
#include "base/text.h"
#include "require.h"

using inventario_fuzz::require;

namespace {

// found.values is indexed in this order, so values[0] belongs to database_url and values[1] to
// support_contact.
constexpr std::array<std::string_view, 2> k_keys{"database_url", "support_contact"};

// The converter for other code pages answers nullopt for every input. Only what settings_file_text
// decodes on its own is then exercised.
std::optional<std::string> no_other_code_page(std::string_view)
{
    return std::nullopt;
}

// Lowercases ASCII letters only. Bytes at 0x80 and above pass unchanged, so UTF-8 stays well
// formed.
std::string lower(std::string_view text)
{
    std::string out{text};
    std::ranges::transform(out, out.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return out;
}

// An absent value passes. A kept value must occur verbatim in the text, so the reader may cut a
// value out but not rewrite it.
void check_value(const std::optional<std::string>& value, std::string_view text)
{
    if (!value) {
        return;
    }
    require(!value->empty(), "a kept value is not empty");
    require(inventario::is_well_formed_utf8(*value), "a kept value is well-formed UTF-8");
    require(value->find('\n') == std::string::npos, "a kept value lies on one line");
    require(text.find(*value) != std::string_view::npos, "a kept value is a piece of the file");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto decoded = inventario::settings_file_text(bytes, no_other_code_page);
    if (!decoded) {
        require(!decoded.error().message.empty(), "a refused file has a reason");
        return 0;
    }
    const std::string& text = *decoded;
    require(inventario::is_well_formed_utf8(text), "the text is well-formed UTF-8");
    require(text.find('\0') == std::string::npos, "the text holds no NUL");

    const auto found = inventario::parse_settings_text(text, k_keys);
    require(found.values.size() == k_keys.size(), "one value for each key");
    // Keys are matched in any letter case. "Database_URL=x" folds to a text containing
    // "database_url", while a text with no folded match must give no value.
    const std::string folded = lower(text);
    for (std::size_t i = 0; i < k_keys.size(); ++i) {
        check_value(found.values[i], text);
        if (folded.find(k_keys[i]) == std::string::npos) {
            require(!found.values[i], "a value comes only from its key");
        }
    }
    // There is at most one near miss per key, and a spelling that lowercases to the known key
    // itself never counts as one.
    require(found.near_misses.size() <= k_keys.size(), "one near miss at most for each key");
    for (const auto& miss : found.near_misses) {
        require(lower(miss.written) != miss.known, "a known key is no near miss");
    }

    // The leading '\n' starts a fresh line even when the text ends mid-line. The uppercase key and
    // quoted value must come back as the bare URL, overriding any earlier line.
    const std::string extended = text + "\nDATABASE_URL = 'mysql://h/db'\n";
    const auto later = inventario::parse_settings_text(extended, k_keys);
    require(later.values[0] == "mysql://h/db", "of a key given twice the last one counts");
    // Adding a database_url line must leave support_contact as it was.
    require(later.values[1] == found.values[1], "a line for one key leaves the other alone");
    return 0;
}
