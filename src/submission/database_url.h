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
    std::optional<std::string> host; // serialized; IPv6 in brackets; nullopt when none
    std::optional<std::uint16_t> port;
    std::string path;
    std::optional<std::string> query;    // without "?"
    std::optional<std::string> fragment; // without "#"
};

// Parses by the URL Standard's basic URL parser, no base; on failure the parser text, e.g.
// "invalid port number".
std::expected<ParsedUrl, std::string> parse_url(std::string_view input);

// The URL Standard's serialization of the components (what a URL object's href gives).
std::string serialize_url(const ParsedUrl& url);

// How a connection uses TLS: not at all, without checking the certificate, checking that it
// leads to a trusted root, or checking that and the host name as well.
enum class SslMode { disabled, required, verify_ca, verify_identity };

// What a submission connects with.
struct ConnectionOptions {
    std::string host;         // as in the URL (IPv6 in brackets), for messages
    std::string connect_host; // what the client connects to (IPv6 without brackets)
    std::uint16_t port = 3306;
    std::optional<std::string> user;     // percent-decoded
    std::optional<std::string> password; // percent-decoded
    std::optional<std::string> database; // first path segment, percent-decoded
    std::int64_t pool_min = 10;
    std::int64_t pool_max = 100;
    bool check_health = true;
    bool reset_connection = true;
    unsigned read_timeout_seconds = 60;
    unsigned write_timeout_seconds = 60;
    SslMode ssl_mode = SslMode::disabled;
    std::optional<std::string> ssl_ca;            // PEM file of trusted roots, else the system's
    std::optional<std::string> server_public_key; // PEM file of the server's RSA public key
};

// The connection options of a database_url; on failure the URL text (the detail of a URL failure).
std::expected<ConnectionOptions, std::string> parse_database_url(std::string_view url);

} // namespace inventario
