#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace inventario {

// The components of a URL as the WHATWG URL Standard serializes them (not percent-decoded).
struct ParsedUrl {
    std::string scheme; // lower-cased, without ":"
    std::string username;
    std::string password;
    std::optional<std::string> host;   // serialized; IPv6 in brackets; nullopt when none
    std::optional<std::uint16_t> port; // nullopt when none or the scheme's default
    std::string path;
    std::optional<std::string> query;    // without "?"
    std::optional<std::string> fragment; // without "#"
};

// Parses by the URL Standard's basic URL parser, no base; on failure the parser text, e.g.
// "invalid port number". Special schemes (http, https, ws, wss, ftp, file) get their own rules.
// Domain names are lower-cased and Punycode-encoded label by label, without the Unicode mapping
// and validity tables of UTS 46: only failures that need no such table are found.
std::expected<ParsedUrl, std::string> parse_url(std::string_view input);

// The URL Standard's serialization of the components (what a URL object's href gives).
std::string serialize_url(const ParsedUrl& url);

// Replaces each "%" and two hexadecimal digits by the byte they name; other bytes stay.
std::string percent_decode(std::string_view text);

} // namespace inventario
