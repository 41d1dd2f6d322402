// The report's writers of outside text over arbitrary bytes: the script data reads back as the
// repaired text and holds nothing that could end its script block; a CSV field reads back as
// the repaired text, NUL replaced, with "'" in front of a formula wherever an import may begin a
// cell, and no such cell begins with a formula; and capacity figures read back as counts
// that format as the same figures.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "base/text.h"
#include "inventory/capacity.h"
#include "report/csv.h"
#include "report/script_data.h"
#include "require.h"

using inventario_fuzz::require;

namespace {

unsigned hex_value(char c)
{
    return c <= '9' ? c - '0' : c - 'a' + 10;
}

void append_utf8(std::string& out, unsigned code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The text of a JSON string as the escaper writes it (it escapes nothing above U+FFFF).
std::optional<std::string> read_json_string(std::string_view json)
{
    if (json.size() < 2 || json.front() != '"' || json.back() != '"') {
        return std::nullopt;
    }
    json = json.substr(1, json.size() - 2);
    std::string text;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '"' || static_cast<unsigned char>(c) < 0x20) {
            return std::nullopt; // must have been escaped
        }
        if (c != '\\') {
            text += c;
            continue;
        }
        if (++i == json.size()) {
            return std::nullopt;
        }
        switch (json[i]) {
        case '"':
        case '\\':
            text += json[i];
            break;
        case 'n':
            text += '\n';
            break;
        case 'r':
            text += '\r';
            break;
        case 't':
            text += '\t';
            break;
        case 'u':
            if (i + 4 >= json.size()) {
                return std::nullopt;
            }
            append_utf8(text, hex_value(json[i + 1]) << 12 | hex_value(json[i + 2]) << 8 |
                                  hex_value(json[i + 3]) << 4 | hex_value(json[i + 4]));
            i += 4;
            break;
        default:
            return std::nullopt;
        }
    }
    return text;
}

// The value of one CSV field as RFC 4180 reads it.
std::optional<std::string> read_csv_field(std::string_view field)
{
    if (field.empty() || field.front() != '"') {
        if (field.find_first_of("\";\r\n") != std::string_view::npos) {
            return std::nullopt;
        }
        return std::string{field};
    }
    if (field.size() < 2 || field.back() != '"') {
        return std::nullopt;
    }
    std::string value;
    field = field.substr(1, field.size() - 2);
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '"') {
            if (i + 1 == field.size() || field[i + 1] != '"') {
                return std::nullopt;
            }
            ++i;
        }
        value += field[i];
    }
    return value;
}

constexpr std::string_view k_formula_starts{"=+-@\t\r"};

// A cell begins at the start of a value and after a ",", tab or line break (an import that
// splits on them), once the spaces and quotes that an import may skip are passed over.
bool no_cell_begins_with_a_formula(std::string_view value)
{
    bool cell_start = true;
    for (const char c : value) {
        if (cell_start && k_formula_starts.find(c) != std::string_view::npos) {
            return false;
        }
        if (std::string_view{",\t\r\n"}.find(c) != std::string_view::npos) {
            cell_start = true;
        } else if (c != ' ' && c != '"') {
            cell_start = false;
        }
        if (c == '\'') {
            cell_start = false;
        }
    }
    return true;
}

// The text as the CSV must hold it: NUL replaced, and "'" before a formula character wherever a
// cell may begin.
std::string marked(std::string_view text)
{
    std::string out;
    bool cell_start = true;
    for (const char c : text) {
        if (cell_start && k_formula_starts.find(c) != std::string_view::npos) {
            out += '\'';
        }
        out += c == '\0' ? std::string_view{"\xEF\xBF\xBD"} : std::string_view{&c, 1};
        if (std::string_view{",\t\r\n"}.find(c) != std::string_view::npos) {
            cell_start = true;
        } else if (c != ' ' && c != '"') {
            cell_start = false;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string repaired = inventario::decode_utf8(bytes);

    std::string json;
    inventario::append_script_data_string(json, bytes);
    require(json.find_first_of("<>&") == std::string::npos, "no <, > or & in script data");
    require(json.find("\xE2\x80\xA8") == std::string::npos &&
                json.find("\xE2\x80\xA9") == std::string::npos,
            "no raw U+2028 or U+2029 in script data");
    require(inventario::is_well_formed_utf8(json), "script data is well-formed UTF-8");
    require(read_json_string(json) == repaired, "script data reads back as the repaired text");

    std::string field;
    inventario::append_csv_field(field, bytes);
    const std::optional<std::string> value = read_csv_field(field);
    require(value.has_value(), "a CSV field is one RFC 4180 field");
    require(*value == marked(repaired),
            "a CSV field reads back as the repaired text, NUL replaced, ' before formulas");
    require(no_cell_begins_with_a_formula(*value),
            "no cell that an import may cut from a CSV field begins with a formula character");

    if (const auto count = inventario::capacity_bytes(bytes)) {
        const auto back = inventario::capacity_bytes(inventario::format_capacity(*count));
        require(back && *back <= *count, "a count reads back as no more than itself");
    }
    if (size >= 8) {
        std::int64_t count = 0;
        std::memcpy(&count, data, sizeof count);
        const std::string figure = inventario::format_capacity(count);
        const auto back = inventario::capacity_bytes(figure);
        require(back && *back <= count && inventario::format_capacity(*back) == figure,
                "a figure reads back as a count that formats as the same figure");
    }
    return 0;
}
