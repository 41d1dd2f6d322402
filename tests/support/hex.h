#pragma once

// The hexadecimal line protocol of the oracle dump programs: any byte stays out of the way of the
// line breaks, so one process serves a whole comparison.
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace inventario::testing {

inline std::string to_hex(std::string_view bytes)
{
    constexpr std::string_view digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

// The bytes of lower-case hexadecimal text; nullopt for anything else.
inline std::optional<std::string> from_hex(std::string_view hex)
{
    const auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        return -1;
    };
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = value(hex[i]);
        const int low = value(hex[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        out += static_cast<char>(high * 16 + low);
    }
    return out;
}

// The main loop of a dump program: calls answer with the bytes of each hexadecimal line of standard
// input, and answer writes its line to standard output. Returns the program's exit status: 2 for a
// line that is not hexadecimal, 1 when standard output failed.
template <typename Answer> int dump_hex_lines(std::string_view program, Answer&& answer)
{
    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::optional<std::string> input = from_hex(line);
        if (!input) {
            std::cerr << program << ": not a hex line: " << line << "\n";
            return 2;
        }
        answer(*input);
    }
    return std::cout.flush() ? 0 : 1;
}

} // namespace inventario::testing
