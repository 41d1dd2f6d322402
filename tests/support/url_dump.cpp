// Reads URLs from standard input, one per line as hexadecimal bytes, and writes for each one line
// of tab-separated fields: "ok" and the hex of href, scheme, username, password, hostname, port,
// pathname, search and hash (as a browser's URL object shows them), or "error" and the hex of the
// parser text. Hex keeps control characters and line breaks out of the way of the line protocol.

#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hex.h"
#include "url/url.h"

namespace {

using inventario::testing::to_hex;

// A URL object shows an empty query or fragment the same as none.
std::string prefixed(char prefix, const std::optional<std::string>& part)
{
    return part && !part->empty() ? prefix + *part : std::string{};
}

// The fields of one URL as the dump line shows them.
void answer(std::string_view input)
{
    const auto parsed = inventario::parse_url(input);
    if (!parsed) {
        std::cout << "error\t" << to_hex(parsed.error()) << "\n";
        return;
    }
    const inventario::ParsedUrl& url = *parsed;
    const std::vector<std::string> fields{
        inventario::serialize_url(url),
        url.scheme,
        url.username,
        url.password,
        url.host.value_or(""),
        url.port ? std::to_string(*url.port) : "",
        url.path,
        prefixed('?', url.query),
        prefixed('#', url.fragment),
    };
    std::cout << "ok";
    for (const std::string& field : fields) {
        std::cout << "\t" << to_hex(field);
    }
    std::cout << "\n";
}

} // namespace

int main()
{
    return inventario::testing::dump_hex_lines("url_dump", answer);
}
