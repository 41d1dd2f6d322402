// Reads database URLs from standard input, one per line as hexadecimal bytes, and writes for each
// one line of tab-separated fields: "ok" and the hex of the user, password, host (as connected
// to), port and database that parse_database_url gives (an absent part empty), or "error" and the
// hex of the URL text.

#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "connector/database_url.h"
#include "hex.h"

namespace {

using inventario::testing::to_hex;

void answer(std::string_view input)
{
    const auto options = inventario::parse_database_url(input);
    if (!options) {
        std::cout << "error\t" << to_hex(options.error()) << "\n";
        return;
    }
    std::cout << "ok\t" << to_hex(options->user.value_or("")) << "\t"
              << to_hex(options->password.value_or("")) << "\t" << to_hex(options->connect_host)
              << "\t" << options->port << "\t" << to_hex(options->database.value_or("")) << "\n";
}

} // namespace

int main()
{
    return inventario::testing::dump_hex_lines("database_url_dump", answer);
}
