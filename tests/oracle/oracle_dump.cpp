// Reads byte strings from standard input, one per line as hexadecimal, and writes for each one
// line with the hexadecimal of what decode_utf8 makes of it. Hex keeps any byte out of the way of
// the line protocol, so one process serves a whole comparison.

#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "base/text.h"
#include "hex.h"

using inventario::testing::from_hex;
using inventario::testing::to_hex;

int main()
{
    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::optional<std::string> input = from_hex(line);
        if (!input) {
            std::cerr << "oracle_dump: not a hex line: " << line << "\n";
            return 2;
        }
        std::cout << to_hex(inventario::decode_utf8(*input)) << "\n";
    }
    return std::cout.flush() ? 0 : 1;
}
