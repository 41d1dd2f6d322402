// Reads byte strings from standard input, one per line as hexadecimal, and writes for each one
// line with the hexadecimal of what decode_utf8 makes of it.

#include <iostream>
#include <string_view>

#include "base/text.h"
#include "hex.h"

int main()
{
    return inventario::testing::dump_hex_lines("utf8_dump", [](std::string_view input) {
        std::cout << inventario::testing::to_hex(inventario::decode_utf8(input)) << "\n";
    });
}
