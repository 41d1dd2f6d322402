// Reads URLs from standard input, one per line as hexadecimal bytes, and writes for each one line
// of tab-separated fields: "ok" and the hex of href, scheme, username, password, hostname, port,
// pathname, search and hash (as a browser's URL object shows them), or "error" and the hex of the
// parser text. Hex keeps control characters and line breaks out of the way of the line protocol.

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "submission/database_url.h"

namespace {

std::string to_hex(std::string_view bytes)
{
    constexpr std::string_view digits = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

std::optional<std::string> from_hex(std::string_view hex)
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

// The URL serializer: what a URL object's href gives.
std::string href(const inventario::ParsedUrl& url)
{
    std::string out = url.scheme + ":";
    if (url.host) {
        out += "//";
        if (!url.username.empty() || !url.password.empty()) {
            out += url.username;
            if (!url.password.empty()) {
                out += ":" + url.password;
            }
            out += "@";
        }
        out += *url.host;
        if (url.port) {
            out += ":" + std::to_string(*url.port);
        }
    } else if (url.path.starts_with("//")) {
        // Keeps a path that starts with an empty segment from reading as an authority.
        out += "/.";
    }
    out += url.path;
    if (url.query) {
        out += "?" + *url.query;
    }
    if (url.fragment) {
        out += "#" + *url.fragment;
    }
    return out;
}

// A URL object shows an empty query or fragment the same as none.
std::string prefixed(char prefix, const std::optional<std::string>& part)
{
    return part && !part->empty() ? prefix + *part : std::string{};
}

} // namespace

int main()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::optional<std::string> input = from_hex(line);
        if (!input) {
            std::cerr << "url_dump: not a hex line: " << line << "\n";
            return 2;
        }
        const auto parsed = inventario::parse_url(*input);
        if (!parsed) {
            std::cout << "error\t" << to_hex(parsed.error()) << "\n";
            continue;
        }
        const inventario::ParsedUrl& url = *parsed;
        const std::vector<std::string> fields{
            href(url),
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
    return std::cout.flush() ? 0 : 1;
}
