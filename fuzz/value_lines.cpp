// value_lines over arbitrary wmic output: every line is well-formed UTF-8 without line feeds and
// without White_Space at either end, and there is one line for each line of the decoded text after
// the header.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "inventory/value_lines.h"
#include "require.h"

using inventario_fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view output(reinterpret_cast<const char*>(data), size);
    const inventario::ValueLines lines = inventario::value_lines(output);

    const std::string decoded = output.starts_with("\xFF\xFE")
                                    ? inventario::decode_utf16le(output.substr(2))
                                    : inventario::decode_utf8(output);
    const auto line_feeds = static_cast<std::size_t>(std::ranges::count(decoded, '\n'));
    const std::size_t text_lines =
        line_feeds + (decoded.empty() || decoded.ends_with('\n') ? 0 : 1);
    require(lines.size() == (text_lines == 0 ? 0 : text_lines - 1),
            "one value line per decoded line after the header");

    for (const std::string_view line : lines) {
        require(inventario::is_well_formed_utf8(line), "value line is well-formed UTF-8");
        require(line.find('\n') == std::string::npos, "value line holds no line feed");
        require(inventario::trim_white_space(line).size() == line.size(),
                "value line has no White_Space at either end");
        require(decoded.find(line) != std::string::npos, "value line is a piece of the output");
    }
    return 0;
}
